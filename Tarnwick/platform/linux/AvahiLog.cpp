// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcAvahi, "tarnwick.platform.avahi", QtWarningMsg)

} // namespace tarnwick
