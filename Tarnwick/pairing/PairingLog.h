// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// What the pairing store made of the secret store's answers; never the code itself. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.pairing=true".
Q_DECLARE_LOGGING_CATEGORY(lcPairing)

} // namespace tarnwick
