// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Why a phone's packets or messages were refused. Warnings only, unless
// QT_LOGGING_RULES="tarnwick.protocol=true".
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)

} // namespace tarnwick
