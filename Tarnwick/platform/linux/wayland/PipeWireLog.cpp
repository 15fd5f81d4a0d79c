#include "Tarnwick/platform/linux/wayland/PipeWireLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPipeWire, "tarnwick.platform.pipewire", QtWarningMsg)

} // namespace tarnwick
