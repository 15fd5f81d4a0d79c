#include "Tarnwick/platform/linux/wayland/gnome/MutterLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcMutter, "tarnwick.platform.mutter", QtWarningMsg)

} // namespace tarnwick
