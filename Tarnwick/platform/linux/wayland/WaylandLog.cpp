#include "Tarnwick/platform/linux/wayland/WaylandLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWayland, "tarnwick.platform.wayland", QtWarningMsg)

} // namespace tarnwick
