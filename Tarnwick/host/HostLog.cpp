// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/HostLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcHost, "tarnwick.host", QtWarningMsg)

} // namespace tarnwick
