// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// What the tray and the window decide: shown, hidden, and why. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.ui=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace tarnwick
