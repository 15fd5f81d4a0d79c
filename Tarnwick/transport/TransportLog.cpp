#include "Tarnwick/transport/TransportLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcTransport, "tarnwick.transport", QtWarningMsg)

} // namespace tarnwick
