#include "Tarnwick/pairing/PairingLog.h"

namespace tarnwick {

Q_LOGGING_CATEGORY(lcPairing, "tarnwick.pairing", QtWarningMsg)

} // namespace tarnwick
