// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SecretServiceLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcSecretService, "tarnwick.platform.secretservice", QtWarningMsg)

} // namespace tarnwick
