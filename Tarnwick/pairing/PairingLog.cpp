// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPairing, "tarnwick.pairing", QtWarningMsg)

} // namespace tarnwick
