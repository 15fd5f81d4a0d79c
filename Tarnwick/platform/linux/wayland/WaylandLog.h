// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Wayland connections as the backends reach the compositor: globals, outputs, failures. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.wayland=true".
Q_DECLARE_LOGGING_CATEGORY(lcWayland)

} // namespace tarnwick
