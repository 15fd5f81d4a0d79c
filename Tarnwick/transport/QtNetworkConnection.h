// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/NetworkConnection.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <QObject>
#include <QSslSocket>

#include <deque>
#include <memory>

namespace tarnwick {

// A connection accepted by QtNetworkListener: the server side of TLS over a TCP socket.
// Handlers and completions are posted to the main loop, never run from inside a socket signal,
// so whoever they call may destroy this object (and its socket) on the spot. Errors after the
// handshake go to the reads: a peer that leaves ends the stream, and sends that can no longer
// leave fail only after a read has reported that end.
class QtNetworkConnection final : public QObject, public NetworkConnection {
public:
    QtNetworkConnection(std::unique_ptr<QSslSocket> socket, const TLSParameters &parameters);
    ~QtNetworkConnection() override;

    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype minimumLength, qsizetype maximumLength, ReceiveCompletion completion) override;
    void send(QByteArray content, SendCompletion completion) override;
    void cancel() override;

    // Qt's plain and encrypted write buffers; the kernel's send buffer counts as taken.
    [[nodiscard]] qint64 queuedByteCount() const override;
    // Asks the descriptor, so a close that Qt has not yet read counts.
    [[nodiscard]] bool hasPeerEnded() const override;
    // Asks the kernel's count of bytes received, which includes those Qt has already read.
    [[nodiscard]] bool hasReceivedBytes() const override;

private:
    enum class Phase { created, handshaking, ready, ended };

    struct PendingReceive {
        qsizetype minimumLength;
        qsizetype maximumLength;
        ReceiveCompletion completion;
    };

    struct PendingSend {
        qint64 remaining; // bytes of this send that the socket has not yet taken
        SendCompletion completion;
    };

    void reportState(ConnectionState state);
    void handleSocketError();
    void handleDisconnected();
    void handleBytesWritten(qint64 written);
    void serveReceive();
    void completeReceive(ReceivedContent received);
    void failSends(const NetworkError &error);
    void detachSocket();

    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_identity;
    QByteArray m_preSharedKey;
    StateHandler m_stateHandler;
    Phase m_phase = Phase::created;
    std::optional<PendingReceive> m_receive;
    std::deque<PendingSend> m_sends;
    bool m_streamEnded = false;             // the peer closed after the handshake
    std::optional<NetworkError> m_endError; // why the stream ended, when it was not a clean close
    bool m_endDelivered = false;            // a read has reported the end
    mutable bool m_receivedBytes = false;   // kept once seen: the descriptor goes with the socket
    QString m_peer;                         // address and port, for the log: the socket forgets them
};

} // namespace tarnwick
