#include "Tarnwick/platform/linux/wayland/wlroots/WlrCaptureLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcWlrCapture, "tarnwick.platform.wlroots.capture", QtWarningMsg)

} // namespace tarnwick
