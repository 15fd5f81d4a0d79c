// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// GNOME's compositor as capture and input reach it over D-Bus: monitors, remote-desktop sessions,
// their streams and ends. Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.mutter=true".
Q_DECLARE_LOGGING_CATEGORY(lcMutter)

} // namespace tarnwick
