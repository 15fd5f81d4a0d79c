#include "Tarnwick/platform/linux/AutostartLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcAutostart, "tarnwick.platform.autostart", QtWarningMsg)

} // namespace tarnwick
