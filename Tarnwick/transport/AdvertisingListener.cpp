// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/AdvertisingListener.h"

namespace tarnwick {

AdvertisingListener::AdvertisingListener(std::unique_ptr<NetworkListener> listener,
                                         std::unique_ptr<ServiceAdvertiser> advertiser, AdvertisedService service)
    : m_listener(std::move(listener)), m_advertiser(std::move(advertiser)), m_service(std::move(service))
{
    // Our own state handler stays installed: it advertises once listening succeeded. The
    // listener's handlers never run from inside our calls, so `this` is safe to use in them
    // for as long as the listener exists, which is as long as we do.
    m_listener->setStateHandler([this](const ListenerState &state) { handleState(state); });
}

AdvertisingListener::~AdvertisingListener()
{
    m_advertiser->withdraw();
}

void AdvertisingListener::setStateHandler(StateHandler handler)
{
    m_stateHandler = std::move(handler);
}

void AdvertisingListener::setNewConnectionHandler(NewConnectionHandler handler)
{
    m_listener->setNewConnectionHandler(std::move(handler));
}

void AdvertisingListener::setServiceRegistrationHandler(ServiceRegistrationHandler handler)
{
    m_advertiser->setRegisteredHandler(std::move(handler));
}

void AdvertisingListener::setServiceFailureHandler(ServiceFailureHandler handler)
{
    m_advertiser->setFailedHandler(std::move(handler));
}

void AdvertisingListener::start()
{
    m_listener->start();
}

void AdvertisingListener::cancel()
{
    m_advertiser->withdraw();
    m_listener->cancel();
}

void AdvertisingListener::handleState(const ListenerState &state)
{
    if (state.kind == ListenerState::Kind::ready && !m_advertised) {
        m_advertised = true;
        AdvertisedService service = m_service;
        service.port = m_listener->port();
        m_advertiser->advertise(service);
    }
    if (const StateHandler handler = m_stateHandler)
        handler(state);
}

} // namespace tarnwick
