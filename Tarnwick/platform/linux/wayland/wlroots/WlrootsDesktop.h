// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/EventServices.h"

#include <QStringList>

#include <chrono>
#include <memory>

namespace tarnwick {

class WaylandConnection;

// Whether the compositor offers all that the wlroots family needs: screen copies with damage, a
// virtual pointer and a virtual keyboard.
[[nodiscard]] bool offersWlrootsProtocols(const WaylandConnection &connection);

// Connects to this session's compositor, waiting a bounded time for it, so before the event loop
// runs; asks it whether it offers the wlroots protocols.
[[nodiscard]] bool sessionOffersWlrootsProtocols();

struct WlrootsDesktop {
    std::unique_ptr<EventServices> events;
    std::unique_ptr<ScreenCaptureService> screenCapture;
};

// Input and capture on this session's compositor, sharing one connection that the calling
// thread's event loop drives from now on; services that permit nothing when it can't be reached.
// Waits a bounded time for the compositor, so before the event loop runs.
[[nodiscard]] WlrootsDesktop makeWlrootsDesktop(std::chrono::milliseconds doubleClickInterval);

// The screen capture and the input lines of --version.
[[nodiscard]] QStringList describeWlrootsDesktop();

} // namespace tarnwick
