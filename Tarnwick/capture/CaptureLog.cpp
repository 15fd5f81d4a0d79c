// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/CaptureLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcCapture, "tarnwick.capture", QtWarningMsg)

} // namespace tarnwick
