// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The desktop's names as read over D-Bus, and links and folders handed to it. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.platform.desktop=true".
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace tarnwick
