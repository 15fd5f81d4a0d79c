// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The wait for a tray at login, and activation tokens handed to the window. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.platform.shell=true".
Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace tarnwick
