// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/InstanceLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcInstance, "tarnwick.platform.instance", QtWarningMsg)

} // namespace tarnwick
