// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The listener's states and ports, connections taken or refused, and how each handshake ended.
// Warnings only, unless QT_LOGGING_RULES="tarnwick.transport=true".
Q_DECLARE_LOGGING_CATEGORY(lcTransport)

} // namespace tarnwick
