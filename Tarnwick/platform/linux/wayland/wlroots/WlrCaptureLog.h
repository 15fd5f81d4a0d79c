#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// Screen copies on wlroots compositors: the output, its buffers, failed copies. Warnings only,
// unless QT_LOGGING_RULES="tarnwick.platform.wlroots.capture=true".
Q_DECLARE_LOGGING_CATEGORY(lcWlrCapture)

} // namespace tarnwick
