// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/ShellLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcShell, "tarnwick.platform.shell", QtWarningMsg)

} // namespace tarnwick
