// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// How a launch goes on: the window at login, sharing started by itself, and login item statuses no
// service should report. Warnings only, unless QT_LOGGING_RULES="tarnwick.startup=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

} // namespace tarnwick
