// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcMutter, "tarnwick.platform.mutter", QtWarningMsg)

} // namespace tarnwick
