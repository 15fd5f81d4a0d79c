// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Every keyring call's status, and the Secret Service's own words when one fails; never a secret.
// Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.secretservice=true".
Q_DECLARE_LOGGING_CATEGORY(lcSecretService)

} // namespace tarnwick
