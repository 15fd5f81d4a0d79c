#include "Tarnwick/ui/UiLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcUi, "tarnwick.ui", QtWarningMsg)

} // namespace tarnwick
