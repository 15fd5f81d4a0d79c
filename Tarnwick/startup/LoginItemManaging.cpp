#include "Tarnwick/startup/LoginItemManaging.h"

namespace tarnwick {

LoginItemState loginItemState(int status)
{
    switch (status) {
    case loginItemStatus::enabled: return LoginItemState::enabled;
    case loginItemStatus::requiresApproval: return LoginItemState::requiresApproval;
    case loginItemStatus::notFound: return LoginItemState::notFound;
    default: return LoginItemState::notRegistered;
    }
}

} // namespace tarnwick
