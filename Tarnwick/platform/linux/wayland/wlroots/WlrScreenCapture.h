// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/ThreadedScreenCapture.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreencopyStream.h"

namespace tarnwick {

// Captures one output of a wlroots compositor, given as in WAYLAND_DISPLAY. Copying, scaling and
// encoding run on the capture thread, which has its own connection to the compositor.
using WlrScreenCapture = ThreadedScreenCapture<WlrScreencopyStream>;

} // namespace tarnwick
