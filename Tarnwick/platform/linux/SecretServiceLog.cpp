#include "Tarnwick/platform/linux/SecretServiceLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcSecretService, "tarnwick.platform.secretservice", QtWarningMsg)

} // namespace tarnwick
