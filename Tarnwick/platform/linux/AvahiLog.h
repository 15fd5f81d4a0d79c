// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// The DNS-SD advertisement: registrations, renames after a clash, the daemon's comings and goings.
// Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.avahi=true".
Q_DECLARE_LOGGING_CATEGORY(lcAvahi)

} // namespace tarnwick
