// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The host's decisions: sharing attempts, the status, each session's start and end. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.host=true".
Q_DECLARE_LOGGING_CATEGORY(lcHost)

} // namespace tarnwick
