// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/PhoneClient.h"

#include "client/ClientTLS.h"

namespace tarnwick::client {

using namespace Qt::StringLiterals;

namespace {

// How long a finishing session waits for its last bytes to leave before it drops the connection.
constexpr std::chrono::milliseconds finishGrace{2'000};

} // namespace

PhoneClient::PhoneClient(ConnectOptions options) : m_options(std::move(options))
{
    configureClientTLS(m_socket, m_options.pairingCode);
    m_connectTimer.setSingleShot(true);
    m_finishTimer.setSingleShot(true);

    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        const double seconds = std::chrono::duration<double>(m_options.connectTimeout).count();
        if (m_encrypted) {
            end(ClientError{ClientError::Kind::incompatibleHost,
                            u"%1 sent no hello within %2 seconds of the handshake."_s.arg(address()).arg(seconds)});
            return;
        }
        end(ClientError{m_tcpConnected ? ClientError::Kind::handshakeFailed : ClientError::Kind::unreachable,
                        u"No answer from %1 within %2 seconds."_s.arg(address()).arg(seconds)});
    });
    connect(&m_finishTimer, &QTimer::timeout, this, [this] { end(std::nullopt); });
    connect(&m_socket, &QSslSocket::connected, this, [this] {
        m_tcpConnected = true;
        m_localPort = m_socket.localPort();
    });
    connect(&m_socket, &QSslSocket::encrypted, this, &PhoneClient::handleEncrypted);
    connect(&m_socket, &QSslSocket::readyRead, this, &PhoneClient::handleReadyRead);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &PhoneClient::handleSocketError);
    connect(&m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_finishing)
            end(std::nullopt);
        else if (m_encrypted)
            end(ClientError{ClientError::Kind::hostClosed, u"The host closed the connection."_s});
    });
}

PhoneClient::~PhoneClient()
{
    // The socket goes after the timers and the buffer; its last signals must not reach them.
    m_socket.disconnect(this);
}

void PhoneClient::start()
{
    m_connectTimer.start(m_options.connectTimeout);
    m_socket.connectToHostEncrypted(m_options.host, m_options.port);
}

void PhoneClient::sendInput(const RemoteInput &input)
{
    const EncodedMessage payload = input.encode();
    if (payload)
        send(PacketKind::input, payload.value());
}

void PhoneClient::finish()
{
    if (m_ended || m_finishing)
        return;
    m_finishing = true;
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        end(std::nullopt);
        return;
    }
    m_finishTimer.start(finishGrace);
    m_socket.disconnectFromHost();
}

void PhoneClient::handleEncrypted()
{
    // The same limit now waits for the host's hello, so a silent host cannot hold the run forever.
    m_connectTimer.start(m_options.connectTimeout);
    m_encrypted = true;
    const DesktopHello hello{.version = protocolVersion,
                             .name = m_options.name,
                             .width = 0,
                             .height = 0,
                             .hostID = std::nullopt,
                             .supportsKeyboard = std::nullopt};
    if (const EncodedMessage payload = hello.encode())
        send(PacketKind::hello, payload.value());
    if (onConnected)
        onConnected();
}

void PhoneClient::handleReadyRead()
{
    const Result<QList<Packet>, PacketBuffer::Failure> packets = m_buffer.append(m_socket.readAll());
    if (!packets) {
        end(ClientError{ClientError::Kind::incompatibleHost,
                        u"%1 sent bytes that are not Tarnwick packets."_s.arg(address())});
        return;
    }
    for (const Packet &packet : packets.value()) {
        if (m_ended || m_finishing)
            return;
        handlePacket(packet);
    }
}

void PhoneClient::handlePacket(const Packet &packet)
{
    switch (packet.kind) {
    case PacketKind::hello: {
        const std::optional<DesktopHello> hello =
            packet.payload.size() <= maximumHelloPayloadLength ? DesktopHello::decode(packet.payload) : std::nullopt;
        if (!hello) {
            end(ClientError{ClientError::Kind::incompatibleHost, u"The host’s hello could not be read."_s});
            return;
        }
        if (hello->version != protocolVersion) {
            end(ClientError{
                ClientError::Kind::incompatibleHost,
                u"The host speaks protocol version %1; this program speaks version %2."_s.arg(hello->version)
                    .arg(protocolVersion)});
            return;
        }
        if (m_options.expectedHostID && hello->hostID != m_options.expectedHostID) {
            end(ClientError{ClientError::Kind::wrongHost,
                            u"%1 is host “%2”, not the host “%3” of the pairing link."_s.arg(
                                address(), hello->hostID.value_or(u"(none)"_s), *m_options.expectedHostID)});
            return;
        }
        m_helloReceived = true;
        m_connectTimer.stop();
        if (onHello)
            onHello(*hello);
        return;
    }
    case PacketKind::status:
        if (const std::optional<HostControlStatus> status = HostControlStatus::decode(packet.payload)) {
            if (onStatus)
                onStatus(*status);
        }
        return;
    case PacketKind::frame: handleFrame(packet.payload); return;
    case PacketKind::input:
    case PacketKind::frameAcknowledgement: return; // only phones send these
    }
}

void PhoneClient::handleFrame(const QByteArray &jpeg)
{
    const auto receivedAt = std::chrono::steady_clock::now();
    if (onFrame)
        onFrame(jpeg);
    if (m_ended || m_finishing || !m_options.acknowledgeFrames)
        return;
    if (m_options.acknowledgementDelay.count() == 0) {
        acknowledge(receivedAt);
        return;
    }
    QTimer::singleShot(m_options.acknowledgementDelay, this, [this, receivedAt] {
        if (!m_ended && !m_finishing)
            acknowledge(receivedAt);
    });
}

void PhoneClient::acknowledge(std::chrono::steady_clock::time_point receivedAt)
{
    send(PacketKind::frameAcknowledgement, {});
    if (onAcknowledged)
        onAcknowledged(std::chrono::steady_clock::now() - receivedAt);
}

void PhoneClient::send(PacketKind kind, const QByteArray &payload)
{
    if (m_encrypted && !m_ended && !m_finishing)
        m_socket.write(encodePacket(kind, payload));
}

void PhoneClient::handleSocketError()
{
    if (m_ended || m_finishing)
        return;
    const QString reason = m_socket.errorString();
    if (!m_tcpConnected) {
        end(ClientError{ClientError::Kind::unreachable, u"Couldn’t reach %1: %2."_s.arg(address(), reason)});
    } else if (!m_encrypted) {
        end(ClientError{ClientError::Kind::handshakeFailed,
                        u"The TLS handshake with %1 failed (%2). Check the pairing code; a host that is already "
                        u"serving a phone refuses others."_s.arg(address(), reason)});
    } else if (m_socket.error() == QAbstractSocket::RemoteHostClosedError) {
        end(ClientError{ClientError::Kind::hostClosed, u"The host closed the connection."_s});
    } else {
        end(ClientError{ClientError::Kind::connectionLost,
                        u"The connection to %1 failed: %2."_s.arg(address(), reason)});
    }
}

void PhoneClient::end(const std::optional<ClientError> &error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_connectTimer.stop();
    m_finishTimer.stop();
    m_socket.abort();
    if (onEnded) {
        const auto callback = onEnded;
        callback(error);
    }
}

QString PhoneClient::address() const
{
    return u"%1:%2"_s.arg(m_options.host).arg(m_options.port);
}

} // namespace tarnwick::client
