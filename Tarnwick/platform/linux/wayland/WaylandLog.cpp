// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/WaylandLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWayland, "tarnwick.platform.wayland", QtWarningMsg)

} // namespace tarnwick
