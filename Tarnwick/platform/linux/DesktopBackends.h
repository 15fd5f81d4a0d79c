#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/BackendChoice.h"
#include "Tarnwick/platform/linux/SessionDisplays.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <memory>

namespace tarnwick {

// What the host captures the screen and posts input with, from one family.
struct DesktopBackend {
    BackendFamily family;
    std::unique_ptr<EventServices> events;
    std::unique_ptr<ScreenCaptureService> screenCapture;
};

// The family for this session: the one TARNWICK_BACKEND asks for, else the first Wayland family
// whose compositor offers what it needs, else X11. Asking a compositor waits for its answer, so
// this runs before the event loop does.
[[nodiscard]] BackendFamily sessionBackend(std::optional<BackendFamily> requested, const SessionDisplays &displays,
                                           const QProcessEnvironment &environment);

[[nodiscard]] DesktopBackend makeDesktopBackend(BackendFamily family, std::chrono::milliseconds doubleClickInterval);

// The line the terminal shows at start: the family, and why it was taken.
[[nodiscard]] QString describeBackendChoice(BackendFamily family, bool requested);

// The screen capture and the input the family would use in this session, a line each, for --version.
[[nodiscard]] QStringList describeDesktopBackend(BackendFamily family, const SessionDisplays &displays);

} // namespace tarnwick
