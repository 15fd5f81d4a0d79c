// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/ProtocolLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcProtocol, "tarnwick.protocol", QtWarningMsg)

} // namespace tarnwick
