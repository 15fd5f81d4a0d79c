// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/NetworkConnection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

struct ListenerState {
    enum class Kind { setup, waiting, ready, failed, cancelled };

    Kind kind = Kind::setup;
    std::optional<NetworkError> error = std::nullopt; // set for failed

    friend bool operator==(const ListenerState &, const ListenerState &) = default;
};

// Accepts TLS connections on a port the system chooses. Handlers run on the main thread, never
// from inside the call that caused them, so a handler may safely destroy the listener.
class NetworkListener {
public:
    using StateHandler = std::function<void(const ListenerState &)>;
    // Each connection arrives not yet started; whoever receives it starts it or cancels it.
    using NewConnectionHandler = std::function<void(std::unique_ptr<NetworkConnection>)>;
    // The DNS-SD name as registered, which the system may have changed to resolve a clash.
    using ServiceRegistrationHandler = std::function<void(const QString &registeredName)>;
    // The DNS-SD advertisement failed or was lost, with the system's description. The listener
    // goes on serving phones that connect by address; a later registration means it is back.
    using ServiceFailureHandler = std::function<void(const QString &description)>;

    NetworkListener() = default;
    NetworkListener(const NetworkListener &) = delete;
    NetworkListener &operator=(const NetworkListener &) = delete;
    virtual ~NetworkListener() = default;

    // Empty handlers remove the current ones.
    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void setNewConnectionHandler(NewConnectionHandler handler) = 0;
    virtual void setServiceRegistrationHandler(ServiceRegistrationHandler handler) = 0;
    virtual void setServiceFailureHandler(ServiceFailureHandler handler) = 0;

    virtual void start() = 0;
    virtual void cancel() = 0;
    // The port in use once ready, 0 before.
    [[nodiscard]] virtual quint16 port() const = 0;
};

} // namespace tarnwick
