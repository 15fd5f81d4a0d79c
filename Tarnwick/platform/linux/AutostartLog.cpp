// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AutostartLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcAutostart, "tarnwick.platform.autostart", QtWarningMsg)

} // namespace tarnwick
