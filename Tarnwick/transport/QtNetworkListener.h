// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/NetworkListener.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

namespace tarnwick {

// Listens with QTcpServer on a port the system chooses and hands out each accepted socket as a
// QtNetworkConnection with the listener's TLS parameters. Production listens on every address;
// tests pass loopback.
class QtNetworkListener final : public QObject, public NetworkListener {
public:
    explicit QtNetworkListener(TLSParameters parameters, const QHostAddress &address = QHostAddress::Any);
    ~QtNetworkListener() override;

    void setStateHandler(StateHandler handler) override;
    void setNewConnectionHandler(NewConnectionHandler handler) override;
    // It advertises nothing itself (AdvertisingListener does), so it has nothing to report.
    void setServiceRegistrationHandler(ServiceRegistrationHandler /*handler*/) override {}
    void setServiceFailureHandler(ServiceFailureHandler /*handler*/) override {}

    void start() override;
    void cancel() override;
    [[nodiscard]] quint16 port() const override;

private:
    class Server;

    void reportState(ListenerState state);
    void accept(qintptr socketDescriptor);

    TLSParameters m_parameters;
    QHostAddress m_address;
    std::unique_ptr<Server> m_server;
    StateHandler m_stateHandler;
    NewConnectionHandler m_newConnectionHandler;
};

} // namespace tarnwick
