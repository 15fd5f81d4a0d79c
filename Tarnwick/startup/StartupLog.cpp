// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/startup/StartupLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcStartup, "tarnwick.startup", QtWarningMsg)

} // namespace tarnwick
