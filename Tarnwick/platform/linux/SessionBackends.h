#pragma once

#include "Tarnwick/platform/linux/SessionDisplays.h"

#include <QStringList>

namespace tarnwick {

// The screen capture and the input this session would use, a line each, for --version: today
// X11's, on the session's X server; none without one.
[[nodiscard]] QStringList describeSessionBackends(const SessionDisplays &displays);

} // namespace tarnwick
