#include "Tarnwick/host/HostLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcHost, "tarnwick.host", QtWarningMsg)

} // namespace tarnwick
