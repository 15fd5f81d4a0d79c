// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The desktop portal's remote-desktop and screen-cast sessions: requests, answers, grants, ends;
// never a restore token. Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.portal=true".
Q_DECLARE_LOGGING_CATEGORY(lcPortal)

} // namespace tarnwick
