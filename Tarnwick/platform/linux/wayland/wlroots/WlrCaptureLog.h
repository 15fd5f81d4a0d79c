// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Screen copies on wlroots compositors: the output, its buffers, failed copies. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.wlroots.capture=true".
Q_DECLARE_LOGGING_CATEGORY(lcWlrCapture)

} // namespace tarnwick
