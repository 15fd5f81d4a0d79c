// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/Visit.h"

#include "client/PhoneClient.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace tarnwick::soak {

// Peers that never get a session. Each figure is the seconds from its connection to the host
// closing it or turning it away.

// Connects and says nothing. The host must close it once its 12-second handshake limit is up, or
// sooner when it has someone else to serve; the visit gives up on it a little after.
class SilentConnection final : public Visit {
public:
    explicit SilentConnection(const HostUnderTest &host);
    void start() override;

private:
    QTcpSocket *m_socket;
    QTimer m_limit;
    QElapsedTimer m_connectedFor;
};

// Sends bytes that are no TLS at all, an HTTP request and noise, where the handshake belongs. The
// host must close the connection.
class GarbageBeforeHandshake final : public Visit {
public:
    explicit GarbageBeforeHandshake(const HostUnderTest &host);
    void start() override;

private:
    QTcpSocket *m_socket;
    QTimer m_limit;
    QElapsedTimer m_sentFor;
};

// A phone with another valid code than the host's. The host must refuse the handshake.
class WrongPairingCode final : public Visit {
public:
    explicit WrongPairingCode(const HostUnderTest &host);
    void start() override;

private:
    client::PhoneClient *m_client;
};

// A client with the right key that offers TLS 1.3 alone. The host, TLS 1.2 only, must refuse it.
class TLS13OnlyClient final : public Visit {
public:
    explicit TLS13OnlyClient(const HostUnderTest &host);
    void start() override;

private:
    QSslSocket *m_socket;
    QTimer m_limit;
    QElapsedTimer m_connectedFor;
    quint16 m_localPort = 0;
};

} // namespace tarnwick::soak
