#include "Tarnwick/platform/linux/wayland/portal/PortalLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPortal, "tarnwick.platform.portal", QtWarningMsg)

} // namespace tarnwick
