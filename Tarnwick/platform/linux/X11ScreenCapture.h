// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/ThreadedScreenCapture.h"
#include "Tarnwick/platform/linux/X11CaptureStream.h"

namespace tarnwick {

// Captures one RandR monitor of an X server, given as in DISPLAY. The grabbing, scaling and
// encoding run on the capture thread, which has its own connection to the server.
using X11ScreenCapture = ThreadedScreenCapture<X11CaptureStream>;

} // namespace tarnwick
