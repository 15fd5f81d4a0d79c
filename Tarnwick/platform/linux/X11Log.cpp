// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11Log.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcX11, "tarnwick.platform.x11", QtWarningMsg)

} // namespace tarnwick
