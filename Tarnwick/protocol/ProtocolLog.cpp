#include "Tarnwick/protocol/ProtocolLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcProtocol, "tarnwick.protocol", QtWarningMsg)

} // namespace tarnwick
