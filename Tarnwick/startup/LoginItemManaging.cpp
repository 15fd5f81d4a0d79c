// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/startup/LoginItemManaging.h"

#include "Tarnwick/startup/StartupLog.h"

namespace tarnwick {

LoginItemState loginItemState(int status)
{
    switch (status) {
    case loginItemStatus::enabled: return LoginItemState::enabled;
    case loginItemStatus::requiresApproval: return LoginItemState::requiresApproval;
    case loginItemStatus::notFound: return LoginItemState::notFound;
    case loginItemStatus::notRegistered: return LoginItemState::notRegistered;
    default:
        qCDebug(lcStartup, "The login item reports the unknown status %d: read as not registered", status);
        return LoginItemState::notRegistered;
    }
}

} // namespace tarnwick
