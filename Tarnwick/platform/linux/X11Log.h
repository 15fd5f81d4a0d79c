// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The X server as capture and input reach it: connections, monitors, extensions. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.x11=true".
Q_DECLARE_LOGGING_CATEGORY(lcX11)

} // namespace tarnwick
