#include "Tarnwick/startup/StartupLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcStartup, "tarnwick.startup", QtWarningMsg)

} // namespace tarnwick
