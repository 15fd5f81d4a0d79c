// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/QtNetworkConnection.h"

#include "Tarnwick/common/MainLoop.h"
#include "Tarnwick/transport/TransportLog.h"

#include <QPointer>
#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstddef>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

NetworkError peerClosed()
{
    return {u"The other side closed the connection."_s};
}

} // namespace

QtNetworkConnection::QtNetworkConnection(std::unique_ptr<QSslSocket> socket, const TLSParameters &parameters)
    : m_socket(std::move(socket)), m_identity(parameters.identity), m_preSharedKey(parameters.preSharedKey),
      m_peer(m_socket->peerAddress().toString() + u':' + QString::number(m_socket->peerPort()))
{
    m_socket->setSslConfiguration(parameters.configuration);
    if (parameters.noDelay)
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    // Runs inside the handshake. A key left unset makes it fail with "unknown PSK identity".
    connect(m_socket.get(), &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator *authenticator) {
                if (authenticator->identity() == m_identity)
                    authenticator->setPreSharedKey(m_preSharedKey);
                else
                    qCDebug(lcTransport, "%s presented an unknown PSK identity", qUtf8Printable(m_peer));
            });
    connect(m_socket.get(), &QSslSocket::encrypted, this, [this] {
        if (m_phase != Phase::handshaking)
            return;
        m_phase = Phase::ready;
        qCDebug(lcTransport, "Handshake with %s done: %s, %s", qUtf8Printable(m_peer),
                qUtf8Printable(m_socket->sessionCipher().protocolString()),
                qUtf8Printable(m_socket->sessionCipher().name()));
        reportState({.kind = ConnectionState::Kind::ready});
        serveReceive();
    });
    connect(m_socket.get(), &QSslSocket::readyRead, this, &QtNetworkConnection::serveReceive);
    connect(m_socket.get(), &QSslSocket::bytesWritten, this, &QtNetworkConnection::handleBytesWritten);
    connect(m_socket.get(), &QSslSocket::errorOccurred, this, &QtNetworkConnection::handleSocketError);
    connect(m_socket.get(), &QSslSocket::disconnected, this, &QtNetworkConnection::handleDisconnected);
}

QtNetworkConnection::~QtNetworkConnection()
{
    detachSocket();
}

void QtNetworkConnection::setStateHandler(StateHandler handler)
{
    m_stateHandler = std::move(handler);
}

void QtNetworkConnection::start()
{
    if (m_phase != Phase::created)
        return;
    m_phase = Phase::handshaking;
    reportState({.kind = ConnectionState::Kind::preparing});
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_phase = Phase::ended;
        reportState({.kind = ConnectionState::Kind::failed,
                     .error = NetworkError{u"The connection closed before the handshake began."_s}});
        return;
    }
    m_socket->startServerEncryption();
}

void QtNetworkConnection::receive(qsizetype minimumLength, qsizetype maximumLength, ReceiveCompletion completion)
{
    Q_ASSERT(!m_receive); // one read at a time
    m_receive = PendingReceive{minimumLength, maximumLength, std::move(completion)};
    serveReceive();
}

void QtNetworkConnection::send(QByteArray content, SendCompletion completion)
{
    if (m_phase != Phase::ready) {
        postToMainLoop(
            [completion = std::move(completion)] { completion(NetworkError{u"The connection is not open."_s}); });
        return;
    }
    const qint64 size = content.size();
    // Once the peer has left, the bytes have nowhere to go. The send fails only after a read has
    // learned of the end, so the session ends as the peer leaving, not as a failed send.
    if (m_streamEnded || m_endError || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_streamEnded = true;
        m_sends.push_back({size, std::move(completion)});
        if (m_endDelivered)
            failSends(m_endError.value_or(peerClosed()));
        else
            serveReceive();
        return;
    }
    if (m_socket->write(content) != size) {
        const NetworkError error{m_socket->errorString()};
        postToMainLoop([completion = std::move(completion), error] { completion(error); });
        return;
    }
    if (size == 0) {
        postToMainLoop([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    m_sends.push_back({size, std::move(completion)});
}

void QtNetworkConnection::cancel()
{
    if (m_phase == Phase::ended && !m_socket)
        return;
    m_phase = Phase::ended;
    detachSocket();
    const NetworkError cancelled{u"The connection was cancelled."_s};
    if (!m_endError)
        m_endError = cancelled;
    failSends(cancelled);
    if (m_receive)
        completeReceive({.error = cancelled});
    reportState({.kind = ConnectionState::Kind::cancelled});
}

qint64 QtNetworkConnection::queuedByteCount() const
{
    if (m_phase != Phase::ready || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite();
}

bool QtNetworkConnection::hasPeerEnded() const
{
    if (m_phase == Phase::ended || m_streamEnded || m_endError || !m_socket)
        return true;
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor < 0)
        return true;
    pollfd polled{.fd = int(descriptor), .events = POLLRDHUP, .revents = 0};
    return ::poll(&polled, 1, 0) == 1 && (polled.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool QtNetworkConnection::hasReceivedBytes() const
{
    if (m_receivedBytes || !m_socket || m_socket->socketDescriptor() < 0)
        return m_receivedBytes;
    tcp_info info{};
    socklen_t length = sizeof info;
    const bool known = ::getsockopt(int(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
                       length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received;
    m_receivedBytes = known && info.tcpi_bytes_received > 0;
    return m_receivedBytes;
}

void QtNetworkConnection::reportState(ConnectionState state)
{
    postToMainLoop([self = QPointer(this), state = std::move(state)] {
        // A handler removed meanwhile hears nothing, as if the state had come after its removal.
        if (self && self->m_stateHandler) {
            const StateHandler handler = self->m_stateHandler;
            handler(state);
        }
    });
}

void QtNetworkConnection::handleSocketError()
{
    const QAbstractSocket::SocketError error = m_socket->error();
    const NetworkError networkError{m_socket->errorString()};
    if (m_phase == Phase::handshaking) {
        qCDebug(lcTransport, "Handshake with %s failed: %s", qUtf8Printable(m_peer),
                qUtf8Printable(networkError.description));
        m_phase = Phase::ended;
        m_endError = networkError;
        // The TLS library writes its fatal alert only after this signal returns, so the socket
        // goes from the main loop. Aborting rather than disconnecting lets go of a peer that never
        // reads as well.
        postToMainLoop([socket = QPointer<QSslSocket>(m_socket.get())] {
            if (socket)
                socket->abort();
        });
        reportState({.kind = ConnectionState::Kind::failed, .error = networkError});
        return;
    }
    if (m_phase != Phase::ready)
        return;
    // After the handshake the reader learns how the stream ended: a peer that simply went away
    // ends it cleanly, anything else is an error for the pending read and the pending sends.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        m_streamEnded = true;
    } else if (!m_endError) {
        qCDebug(lcTransport, "The connection with %s failed: %s", qUtf8Printable(m_peer),
                qUtf8Printable(networkError.description));
        m_endError = networkError;
    }
    serveReceive();
}

void QtNetworkConnection::handleDisconnected()
{
    if (m_phase == Phase::handshaking) {
        qCDebug(lcTransport, "%s left during the handshake", qUtf8Printable(m_peer));
        m_phase = Phase::ended;
        const NetworkError error{u"The other side closed the connection during the handshake."_s};
        m_endError = error;
        reportState({.kind = ConnectionState::Kind::failed, .error = error});
        return;
    }
    if (m_phase != Phase::ready)
        return;
    qCDebug(lcTransport, "%s closed the connection", qUtf8Printable(m_peer));
    m_streamEnded = true;
    serveReceive();
}

void QtNetworkConnection::handleBytesWritten(qint64 written)
{
    while (written > 0 && !m_sends.empty()) {
        PendingSend &front = m_sends.front();
        const qint64 taken = std::min(written, front.remaining);
        front.remaining -= taken;
        written -= taken;
        if (front.remaining > 0)
            break;
        postToMainLoop([completion = std::move(front.completion)] { completion(std::nullopt); });
        m_sends.pop_front();
    }
}

void QtNetworkConnection::serveReceive()
{
    if (!m_receive)
        return;
    // Before the handshake the socket holds TLS records, not the peer's bytes.
    const bool readable = m_phase == Phase::ready && m_socket;
    const qint64 available = readable ? m_socket->bytesAvailable() : 0;
    const bool ending = m_streamEnded || m_endError || m_phase == Phase::ended;
    if (available >= m_receive->minimumLength || (available > 0 && ending)) {
        completeReceive({.content = m_socket->read(m_receive->maximumLength)});
        return;
    }
    if (!m_endError && !m_streamEnded)
        return;
    if (m_endError)
        completeReceive({.error = m_endError});
    else
        completeReceive({.isComplete = true});
    m_endDelivered = true;
    // Only now, after the reader, do the sends that can no longer leave hear about it.
    failSends(m_endError.value_or(peerClosed()));
}

void QtNetworkConnection::completeReceive(ReceivedContent received)
{
    ReceiveCompletion completion = std::move(m_receive->completion);
    m_receive.reset();
    postToMainLoop([completion = std::move(completion), received = std::move(received)]() mutable {
        completion(std::move(received));
    });
}

void QtNetworkConnection::failSends(const NetworkError &error)
{
    while (!m_sends.empty()) {
        postToMainLoop([completion = std::move(m_sends.front().completion), error] { completion(error); });
        m_sends.pop_front();
    }
}

void QtNetworkConnection::detachSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket.reset();
}

} // namespace tarnwick
