// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/TaskScheduler.h"
#include "Tarnwick/protocol/Packet.h"
#include "Tarnwick/transport/NetworkConnection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>

namespace tarnwick {

// The sentences a connection ends with, shown to the person as the host's status.
namespace closeMessage {
inline constexpr QStringView handshakeTimedOut =
    u"Couldn’t connect. Check the pairing code and that both devices are on the same Wi-Fi.";
inline constexpr QStringView connectionFailed = u"Connection failed. Check the pairing code, Wi-Fi, and Mac firewall.";
inline constexpr QStringView cancelled = u"Disconnected.";
inline constexpr QStringView sendFailed = u"The connection was interrupted.";
inline constexpr QStringView invalidMessage = u"The other device sent an invalid message.";
inline constexpr QStringView peerDisconnected = u"The other device disconnected.";
} // namespace closeMessage

// How long a phone has for its TLS handshake.
inline constexpr std::chrono::milliseconds handshakeTimeout{12'000};

// One phone's connection for its whole life: waits for the handshake under a time limit, splits
// the byte stream into packets, sends packets, and turns every way of ending into exactly one
// onClose with its sentence. The owner sets the callbacks, then calls start.
class PeerConnection final : public QObject {
public:
    // Read sizes: packets of any length arrive over as many reads as they need.
    static constexpr qsizetype minimumReadLength = 1;
    static constexpr qsizetype maximumReadLength = 65'536;

    PeerConnection(std::unique_ptr<NetworkConnection> connection, TaskScheduler &scheduler);
    ~PeerConnection() override;

    std::function<void()> onReady;
    std::function<void(PacketKind kind, const QByteArray &payload)> onPacket;
    std::function<void(const QString &message)> onClose;

    void start();
    // Fire and forget. A payload over maximumPayloadLength is dropped, and the connection stays.
    void send(PacketKind kind, QByteArrayView payload);
    // Safe to call any number of times; only the first message reaches onClose.
    void close(const QString &message);

    [[nodiscard]] bool isClosed() const { return m_closed; }

    // The connection's own answers (NetworkConnection), for the owner's pacing and admission rules.
    [[nodiscard]] qint64 queuedByteCount() const { return m_connection->queuedByteCount(); }
    [[nodiscard]] bool hasPeerEnded() const { return m_connection->hasPeerEnded(); }
    [[nodiscard]] bool hasReceivedBytes() const { return m_connection->hasReceivedBytes(); }

private:
    void handleState(const ConnectionState &state);
    void receiveNext();
    void handleReceived(const ReceivedContent &received);

    std::unique_ptr<NetworkConnection> m_connection;
    TaskScheduler &m_scheduler;
    PacketBuffer m_buffer;
    bool m_closed = false;
    std::unique_ptr<ScheduledTask> m_handshakeTimeout;
};

} // namespace tarnwick
