// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPortal, "tarnwick.platform.portal", QtWarningMsg)

} // namespace tarnwick
