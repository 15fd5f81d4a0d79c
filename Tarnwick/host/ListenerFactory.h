// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/NetworkListener.h"
#include "Tarnwick/transport/ServiceAdvertiser.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <functional>
#include <memory>

namespace tarnwick {

// Makes a listener on a port the system chooses, advertised as `service` (on the port it gets)
// once it listens.
using ListenerFactory =
    std::function<std::unique_ptr<NetworkListener>(const TLSParameters &parameters, const AdvertisedService &service)>;

} // namespace tarnwick
