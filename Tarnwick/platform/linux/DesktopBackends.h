// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/pairing/SecureStore.h"
#include "Tarnwick/platform/linux/BackendChoice.h"
#include "Tarnwick/platform/linux/SessionDisplays.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace tarnwick {

// What the host captures the screen and posts input with, from one family.
struct DesktopBackend {
    BackendFamily family;
    // What events and capture share, for the families whose two sides share anything; it goes last.
    std::unique_ptr<QObject> desktop;
    std::unique_ptr<EventServices> events;
    std::unique_ptr<ScreenCaptureService> screenCapture;
    // Tells `ended`, from the main loop, that the desktop has taken back the grant sharing rests
    // on, with the sentence that says why; unset for the families whose sharing rests on none.
    std::function<void(QObject &receiver, std::function<void(const QString &description)> ended)> watchSharingGrant;
};

// The family for this session: the one TARNWICK_BACKEND asks for, else the first Wayland family
// whose compositor offers what it needs, else X11. Asking a compositor waits for its answer, so
// this runs before the event loop does.
[[nodiscard]] BackendFamily sessionBackend(std::optional<BackendFamily> requested, const SessionDisplays &displays,
                                           const QProcessEnvironment &environment);

// `secureStore` keeps what a family needs across runs beside the pairing code (the portal's
// restore token); it outlives the backend.
[[nodiscard]] DesktopBackend makeDesktopBackend(BackendFamily family, std::chrono::milliseconds doubleClickInterval,
                                                SecureStore &secureStore);

// The line the terminal shows at start: the family, and why it was taken.
[[nodiscard]] QString describeBackendChoice(BackendFamily family, bool requested);

// The screen capture and the input the family would use in this session, a line each, for --version.
[[nodiscard]] QStringList describeDesktopBackend(BackendFamily family, const SessionDisplays &displays);

} // namespace tarnwick
