#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Virtual pointer and keyboard on wlroots compositors: the keymap and where it came from. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.wlroots.input=true".
Q_DECLARE_LOGGING_CATEGORY(lcWlrInput)

} // namespace tarnwick
