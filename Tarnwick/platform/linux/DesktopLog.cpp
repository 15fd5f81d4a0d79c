#include "Tarnwick/platform/linux/DesktopLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcDesktop, "tarnwick.platform.desktop", QtWarningMsg)

} // namespace tarnwick
