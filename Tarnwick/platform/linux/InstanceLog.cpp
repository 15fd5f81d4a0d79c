#include "Tarnwick/platform/linux/InstanceLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcInstance, "tarnwick.platform.instance", QtWarningMsg)

} // namespace tarnwick
