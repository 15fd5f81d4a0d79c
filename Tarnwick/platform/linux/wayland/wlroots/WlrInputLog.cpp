// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrInputLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWlrInput, "tarnwick.platform.wlroots.input", QtWarningMsg)

} // namespace tarnwick
