#pragma once

#include <QLoggingCategory>

namespace tarnwick {

// PipeWire video streams as Wayland capture reads them: connections, formats, buffers, ends.
// Warnings only, unless QT_LOGGING_RULES="tarnwick.platform.pipewire=true".
Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

} // namespace tarnwick
