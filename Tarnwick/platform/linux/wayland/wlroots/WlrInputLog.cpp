#include "Tarnwick/platform/linux/wayland/wlroots/WlrInputLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWlrInput, "tarnwick.platform.wlroots.input", QtWarningMsg)

} // namespace tarnwick
