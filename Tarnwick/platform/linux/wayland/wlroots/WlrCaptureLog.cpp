// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrCaptureLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWlrCapture, "tarnwick.platform.wlroots.capture", QtWarningMsg)

} // namespace tarnwick
