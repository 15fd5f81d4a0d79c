// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/UiLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcUi, "tarnwick.ui", QtWarningMsg)

} // namespace tarnwick
