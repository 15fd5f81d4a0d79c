// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/QtNetworkListener.h"

#include "Tarnwick/common/MainLoop.h"
#include "Tarnwick/transport/QtNetworkConnection.h"
#include "Tarnwick/transport/TransportLog.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>

#include <unistd.h>

namespace tarnwick {

class QtNetworkListener::Server final : public QTcpServer {
public:
    explicit Server(QtNetworkListener &listener) : m_listener(listener) {}

protected:
    void incomingConnection(qintptr socketDescriptor) override { m_listener.accept(socketDescriptor); }

private:
    QtNetworkListener &m_listener;
};

QtNetworkListener::QtNetworkListener(TLSParameters parameters, const QHostAddress &address)
    : m_parameters(std::move(parameters)), m_address(address), m_server(std::make_unique<Server>(*this))
{
}

QtNetworkListener::~QtNetworkListener() = default;

void QtNetworkListener::setStateHandler(StateHandler handler)
{
    m_stateHandler = std::move(handler);
}

void QtNetworkListener::setNewConnectionHandler(NewConnectionHandler handler)
{
    m_newConnectionHandler = std::move(handler);
}

void QtNetworkListener::start()
{
    reportState({.kind = ListenerState::Kind::setup});
    if (!m_server->listen(m_address, 0)) {
        qCDebug(lcTransport, "Couldn't listen on %s: %s", qUtf8Printable(m_address.toString()),
                qUtf8Printable(m_server->errorString()));
        reportState({.kind = ListenerState::Kind::failed, .error = NetworkError{m_server->errorString()}});
        return;
    }
    qCDebug(lcTransport, "Listening on %s, port %u", qUtf8Printable(m_address.toString()), m_server->serverPort());
    reportState({.kind = ListenerState::Kind::ready});
}

void QtNetworkListener::cancel()
{
    if (!m_server->isListening())
        return;
    qCDebug(lcTransport, "The listener on port %u stops", m_server->serverPort());
    m_server->close();
    reportState({.kind = ListenerState::Kind::cancelled});
}

quint16 QtNetworkListener::port() const
{
    return m_server->serverPort();
}

void QtNetworkListener::reportState(ListenerState state)
{
    postToMainLoop([self = QPointer(this), state = std::move(state)] {
        if (self && self->m_stateHandler) {
            const StateHandler handler = self->m_stateHandler;
            handler(state);
        }
    });
}

void QtNetworkListener::accept(qintptr socketDescriptor)
{
    auto socket = std::make_unique<QSslSocket>();
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        qCDebug(lcTransport, "An incoming connection couldn't be taken: %s", qUtf8Printable(socket->errorString()));
        ::close(int(socketDescriptor));
        return;
    }
    qCDebug(lcTransport, "Incoming connection from %s:%u", qUtf8Printable(socket->peerAddress().toString()),
            socket->peerPort());
    // Shared so the posted task stays copyable; whoever takes the connection owns it alone.
    auto connection = std::make_shared<std::unique_ptr<NetworkConnection>>(
        std::make_unique<QtNetworkConnection>(std::move(socket), m_parameters));
    postToMainLoop([self = QPointer(this), connection] {
        // Nobody to take it (listener gone or handler removed): it closes as it is destroyed.
        if (self && self->m_newConnectionHandler) {
            const NewConnectionHandler handler = self->m_newConnectionHandler;
            handler(std::move(*connection));
        }
    });
}

} // namespace tarnwick
