// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/DoorPeers.h"

#include "client/ClientTLS.h"

#include "Tarnwick/pairing/PairingCode.h"

#include <QRandomGenerator>
#include <QSslCipher>
#include <QSslConfiguration>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

// The host gives an unready connection 12 seconds; its timer and both event loops may add a little.
constexpr std::chrono::milliseconds handshakeLimit{12'000};
constexpr std::chrono::milliseconds silentHeld = handshakeLimit + std::chrono::milliseconds(1'500);

// Ends our side at once, without a word to the visit, so the host's letting go can be watched.
quint16 drop(QAbstractSocket &socket, QObject *visit)
{
    const quint16 port = socket.localPort();
    socket.disconnect(visit);
    socket.abort();
    return port;
}

QString otherPairingCode(const QString &code)
{
    QString other;
    do {
        other = generatePairingCode();
    } while (normalizePairingCode(other) == normalizePairingCode(code));
    return other;
}

QByteArray garbage()
{
    QByteArray bytes = "GET / HTTP/1.1\r\nHost: tarnwick\r\n\r\n";
    QRandomGenerator noise(7);
    for (int index = 0; index < 512; ++index)
        bytes.append(char(noise.bounded(256)));
    return bytes;
}

} // namespace

SilentConnection::SilentConnection(const HostUnderTest &host) : Visit(host), m_socket(new QTcpSocket(this))
{
    makeLimit(m_limit);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connectedFor.start();
        m_limit.start(silentHeld);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        const double seconds = secondsOf(m_connectedFor);
        finish({.expected = true,
                .detail = u"closed by the host after %1 s"_s.arg(seconds, 0, 'f', 2),
                .figure = seconds});
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (!m_connectedFor.isValid())
            finish({.expected = false, .detail = u"could not connect: "_s + m_socket->errorString()});
    });
    connect(&m_limit, &QTimer::timeout, this, [this] {
        finishOnceLetGo(
            drop(*m_socket, this),
            {.expected = false, .detail = u"still open %1 s after it connected"_s.arg(secondsOf(silentHeld))});
    });
}

void SilentConnection::start()
{
    m_socket->connectToHost(u"127.0.0.1"_s, host().port());
}

GarbageBeforeHandshake::GarbageBeforeHandshake(const HostUnderTest &host) : Visit(host), m_socket(new QTcpSocket(this))
{
    makeLimit(m_limit);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->write(garbage());
        m_sentFor.start();
        m_limit.start(letGoWithin);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        const double seconds = secondsOf(m_sentFor);
        finish({.expected = true,
                .detail = u"closed by the host after %1 s"_s.arg(seconds, 0, 'f', 2),
                .figure = seconds});
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (!m_sentFor.isValid())
            finish({.expected = false, .detail = u"could not connect: "_s + m_socket->errorString()});
    });
    connect(&m_limit, &QTimer::timeout, this, [this] {
        finishOnceLetGo(
            drop(*m_socket, this),
            {.expected = false, .detail = u"still open %1 s after the garbage"_s.arg(secondsOf(letGoWithin))});
    });
}

void GarbageBeforeHandshake::start()
{
    m_socket->connectToHost(u"127.0.0.1"_s, host().port());
}

WrongPairingCode::WrongPairingCode(const HostUnderTest &host)
    : Visit(host), m_client(new client::PhoneClient(client::ConnectOptions{
                       .host = u"127.0.0.1"_s,
                       .port = host.port(),
                       .pairingCode = otherPairingCode(host.pairingCode()),
                       .name = u"soak phone with a wrong code"_s,
                       // Longer than the refusal may take, so a host that never answers is told apart.
                       .connectTimeout = 2 * letGoWithin}))
{
    m_client->setParent(this);
    m_client->onConnected = [this] {
        m_client->finish();
        finish({.expected = false, .detail = u"the host accepted a wrong pairing code"_s});
    };
    m_client->onEnded = [this](const std::optional<client::ClientError> &error) {
        const double seconds = secondsSinceCreated();
        const bool refused =
            error && error->kind == client::ClientError::Kind::handshakeFailed && seconds < secondsOf(letGoWithin);
        finishOnceLetGo(
            m_client->localPort(),
            {.expected = refused,
             .detail = u"after %1 s: %2"_s.arg(seconds, 0, 'f', 2).arg(error ? error->message : u"the session ended"_s),
             .figure = seconds});
    };
}

void WrongPairingCode::start()
{
    m_client->start();
}

TLS13OnlyClient::TLS13OnlyClient(const HostUnderTest &host) : Visit(host), m_socket(new QSslSocket(this))
{
    client::configureClientTLS(*m_socket, host.pairingCode());
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setProtocol(QSsl::TlsV1_3);
    configuration.setCiphers(QSslConfiguration::supportedCiphers());
    m_socket->setSslConfiguration(configuration);

    makeLimit(m_limit);
    connect(m_socket, &QSslSocket::connected, this, [this] {
        m_connectedFor.start();
        m_localPort = m_socket->localPort();
        m_limit.start(letGoWithin);
    });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        finishOnceLetGo(drop(*m_socket, this),
                        {.expected = false, .detail = u"the host completed a TLS 1.3 handshake"_s});
    });
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (!m_connectedFor.isValid()) {
            finish({.expected = false, .detail = u"could not connect: "_s + m_socket->errorString()});
            return;
        }
        const double seconds = secondsOf(m_connectedFor);
        const QString reason = m_socket->errorString();
        drop(*m_socket, this);
        finishOnceLetGo(m_localPort, {.expected = true,
                                      .detail = u"refused after %1 s: %2"_s.arg(seconds, 0, 'f', 2).arg(reason),
                                      .figure = seconds});
    });
    connect(&m_limit, &QTimer::timeout, this, [this] {
        finishOnceLetGo(
            drop(*m_socket, this),
            {.expected = false, .detail = u"no answer to its handshake within %1 s"_s.arg(secondsOf(letGoWithin))});
    });
}

void TLS13OnlyClient::start()
{
    m_socket->connectToHostEncrypted(u"127.0.0.1"_s, host().port());
}

} // namespace tarnwick::soak
