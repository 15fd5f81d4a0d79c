// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The signals that end the run. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.platform.instance=true".
Q_DECLARE_LOGGING_CATEGORY(lcInstance)

} // namespace tarnwick
