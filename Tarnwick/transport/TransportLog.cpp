// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/TransportLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcTransport, "tarnwick.transport", QtWarningMsg)

} // namespace tarnwick
