// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The XDG autostart entry: written, removed, and what it says. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.platform.autostart=true".
Q_DECLARE_LOGGING_CATEGORY(lcAutostart)

} // namespace tarnwick
