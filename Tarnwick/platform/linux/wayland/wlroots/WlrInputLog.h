// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Virtual pointer and keyboard on wlroots compositors: the keymap and where it came from. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.wlroots.input=true".
Q_DECLARE_LOGGING_CATEGORY(lcWlrInput)

} // namespace tarnwick
