// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Screen captures starting and stopping, and why one could not start or failed. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.capture=true".
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

} // namespace tarnwick
