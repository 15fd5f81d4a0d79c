#include "Tarnwick/platform/linux/AvahiLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcAvahi, "tarnwick.platform.avahi", QtWarningMsg)

} // namespace tarnwick
