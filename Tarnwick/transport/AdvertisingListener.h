// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/NetworkListener.h"
#include "Tarnwick/transport/ServiceAdvertiser.h"

#include <memory>

namespace tarnwick {

// A listener that advertises itself with DNS-SD once it listens, on the port it got, and
// withdraws the advertisement when cancelled. The name actually registered reaches the service
// registration handler. Without an advertisement (no DNS-SD daemon, say) the listener still
// serves: phones can connect by address and port.
class AdvertisingListener final : public NetworkListener {
public:
    AdvertisingListener(std::unique_ptr<NetworkListener> listener, std::unique_ptr<ServiceAdvertiser> advertiser,
                        AdvertisedService service);
    ~AdvertisingListener() override;

    void setStateHandler(StateHandler handler) override;
    void setNewConnectionHandler(NewConnectionHandler handler) override;
    void setServiceRegistrationHandler(ServiceRegistrationHandler handler) override;
    void setServiceFailureHandler(ServiceFailureHandler handler) override;

    void start() override;
    void cancel() override;
    [[nodiscard]] quint16 port() const override { return m_listener->port(); }

private:
    void handleState(const ListenerState &state);

    std::unique_ptr<NetworkListener> m_listener;
    std::unique_ptr<ServiceAdvertiser> m_advertiser;
    AdvertisedService m_service;
    StateHandler m_stateHandler;
    bool m_advertised = false;
};

} // namespace tarnwick
