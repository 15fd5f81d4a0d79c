// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/protocol/Packet.h"

#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick::client {

struct ConnectOptions {
    QString host;
    quint16 port = 0;
    QString pairingCode;
    // From a pairing link: the host must introduce itself with this identifier.
    std::optional<QString> expectedHostID;
    QString name = QStringLiteral("tarnwick-connect");
    bool acknowledgeFrames = true;
    std::chrono::milliseconds acknowledgementDelay{0};
    // Bounds the TCP connection and the TLS handshake together, and then the wait for the host's hello.
    std::chrono::milliseconds connectTimeout{15'000};
};

struct ClientError {
    enum class Kind {
        unreachable,      // no TCP connection
        handshakeFailed,  // TCP connected, TLS refused: a wrong code, or a host busy with another phone
        incompatibleHost, // the host speaks something else
        wrongHost,        // not the host the pairing link names
        hostClosed,       // the host ended the session
        connectionLost,   // the connection failed after the handshake
    };

    Kind kind;
    QString message;
};

// The phone's side of one session: connects with TLS-PSK, says hello, reads the host's hello,
// statuses and frames, acknowledges each frame (at once, later, or never), sends input.
class PhoneClient final : public QObject {
public:
    explicit PhoneClient(ConnectOptions options);
    ~PhoneClient() override;

    std::function<void()> onConnected; // the handshake finished and our hello is on its way
    std::function<void(const DesktopHello &hello)> onHello;
    std::function<void(const HostControlStatus &status)> onStatus;
    std::function<void(const QByteArray &jpeg)> onFrame;
    std::function<void(std::chrono::nanoseconds receiptToAcknowledgement)> onAcknowledged;
    // Called once: without an error after finish, with one for every other end.
    std::function<void(const std::optional<ClientError> &error)> onEnded;

    void start();
    void sendInput(const RemoteInput &input);
    // Sends what is still pending, closes the TLS session, then reports the end.
    void finish();
    // The local port of its TCP connection once connected, kept after the end: the host's side of
    // the connection can be looked for by it.
    [[nodiscard]] quint16 localPort() const { return m_localPort; }

private:
    void handleEncrypted();
    void handleReadyRead();
    void handlePacket(const Packet &packet);
    void handleSocketError();
    void handleFrame(const QByteArray &jpeg);
    void acknowledge(std::chrono::steady_clock::time_point receivedAt);
    void send(PacketKind kind, const QByteArray &payload);
    void end(const std::optional<ClientError> &error);
    [[nodiscard]] QString address() const;

    ConnectOptions m_options;
    QSslSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_finishTimer;
    PacketBuffer m_buffer;
    quint16 m_localPort = 0;
    bool m_tcpConnected = false;
    bool m_encrypted = false;
    bool m_helloReceived = false;
    bool m_finishing = false;
    bool m_ended = false;
};

} // namespace tarnwick::client
