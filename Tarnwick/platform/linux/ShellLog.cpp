#include "Tarnwick/platform/linux/ShellLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcShell, "tarnwick.platform.shell", QtWarningMsg)

} // namespace tarnwick
