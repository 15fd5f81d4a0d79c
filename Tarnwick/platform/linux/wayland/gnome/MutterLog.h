#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// GNOME's compositor as capture and input reach it over D-Bus: monitors, remote-desktop sessions,
// their streams and ends. Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.mutter=true".
Q_DECLARE_LOGGING_CATEGORY(lcMutter)

} // namespace tarnwick
