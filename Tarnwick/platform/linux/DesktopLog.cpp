// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/DesktopLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcDesktop, "tarnwick.platform.desktop", QtWarningMsg)

} // namespace tarnwick
