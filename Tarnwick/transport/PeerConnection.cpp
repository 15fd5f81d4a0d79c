// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PeerConnection.h"

#include "Tarnwick/transport/TransportLog.h"

#include <QPointer>

namespace tarnwick {

PeerConnection::PeerConnection(std::unique_ptr<NetworkConnection> connection, TaskScheduler &scheduler)
    : m_connection(std::move(connection)), m_scheduler(scheduler)
{
}

PeerConnection::~PeerConnection() = default;

void PeerConnection::start()
{
    m_connection->setStateHandler([self = QPointer(this)](const ConnectionState &state) {
        if (self)
            self->handleState(state);
    });
    m_handshakeTimeout = m_scheduler.schedule(handshakeTimeout, [self = QPointer(this)] {
        if (!self)
            return;
        qCDebug(lcTransport, "No handshake within %lld s", qlonglong(handshakeTimeout.count() / 1000));
        self->close(closeMessage::handshakeTimedOut.toString());
    });
    m_connection->start();
}

void PeerConnection::handleState(const ConnectionState &state)
{
    if (m_closed)
        return;
    switch (state.kind) {
    case ConnectionState::Kind::ready: {
        if (m_handshakeTimeout)
            m_handshakeTimeout->cancel();
        const QPointer guard(this);
        if (onReady) {
            const auto callback = onReady; // the callback may destroy this object, and with it onReady
            callback();
        }
        // The first read is posted only after onReady returns, so input is read while frames go out.
        if (guard && !m_closed)
            receiveNext();
        return;
    }
    case ConnectionState::Kind::failed: close(closeMessage::connectionFailed.toString()); return;
    case ConnectionState::Kind::cancelled: close(closeMessage::cancelled.toString()); return;
    case ConnectionState::Kind::waiting: // the handshake timeout decides
    case ConnectionState::Kind::setup:
    case ConnectionState::Kind::preparing: return;
    }
}

void PeerConnection::receiveNext()
{
    m_connection->receive(minimumReadLength, maximumReadLength,
                          [self = QPointer(this)](const ReceivedContent &received) {
                              if (self && !self->m_closed)
                                  self->handleReceived(received);
                          });
}

void PeerConnection::handleReceived(const ReceivedContent &received)
{
    const QPointer guard(this);
    if (received.content && !received.content->isEmpty()) {
        Result<QList<Packet>, PacketBuffer::Failure> packets = m_buffer.append(*received.content);
        if (!packets) {
            close(closeMessage::invalidMessage.toString());
            return;
        }
        for (const Packet &packet : packets.value()) {
            // Any callback may close the connection, or let go of it altogether.
            if (!guard || m_closed)
                return;
            if (onPacket) {
                const auto callback = onPacket;
                callback(packet.kind, packet.payload);
            }
        }
        if (!guard || m_closed)
            return;
    }
    if (received.isComplete || received.error) {
        close(closeMessage::peerDisconnected.toString());
        return;
    }
    receiveNext();
}

void PeerConnection::send(PacketKind kind, QByteArrayView payload)
{
    if (m_closed || payload.size() > maximumPayloadLength)
        return;
    m_connection->send(encodePacket(kind, payload), [self = QPointer(this)](const std::optional<NetworkError> &error) {
        if (error && self)
            self->close(closeMessage::sendFailed.toString());
    });
}

void PeerConnection::close(const QString &message)
{
    if (m_closed)
        return;
    m_closed = true;
    qCDebug(lcTransport, "Connection closed: %s", qUtf8Printable(message));
    if (m_handshakeTimeout)
        m_handshakeTimeout->cancel();
    // Without its handler the connection cannot answer our own cancel with a second close.
    m_connection->setStateHandler({});
    m_connection->cancel();
    const QPointer guard(this);
    if (onClose) {
        const auto callback = onClose;
        callback(message);
    }
    if (!guard)
        return;
    onReady = nullptr;
    onPacket = nullptr;
    onClose = nullptr;
}

} // namespace tarnwick
