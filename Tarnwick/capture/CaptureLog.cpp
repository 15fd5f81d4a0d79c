#include "Tarnwick/capture/CaptureLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcCapture, "tarnwick.capture", QtWarningMsg)

} // namespace tarnwick
