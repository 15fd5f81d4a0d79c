// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/PipeWireLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPipeWire, "tarnwick.platform.pipewire", QtWarningMsg)

} // namespace tarnwick
