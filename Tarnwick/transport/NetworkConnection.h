// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// A failure reported by the network services, with their own description of it.
struct NetworkError {
    QString description;

    friend bool operator==(const NetworkError &, const NetworkError &) = default;
};

struct ConnectionState {
    enum class Kind { setup, waiting, preparing, ready, failed, cancelled };

    Kind kind = Kind::setup;
    std::optional<NetworkError> error = std::nullopt; // set for failed, and for waiting when there is a reason

    friend bool operator==(const ConnectionState &, const ConnectionState &) = default;
};

// What one receive completed with: bytes, the end of the stream, an error, or several of these.
struct ReceivedContent {
    std::optional<QByteArray> content = std::nullopt;
    bool isComplete = false; // the peer ended the stream; no more bytes will come
    std::optional<NetworkError> error = std::nullopt;
};

// One accepted connection to a phone. Every handler and completion runs on the main thread, and
// never from inside the call that caused it: a handler may safely destroy the connection. After
// destruction, completions still arrive, so they must hold their owner weakly.
class NetworkConnection {
public:
    using StateHandler = std::function<void(const ConnectionState &)>;
    using ReceiveCompletion = std::function<void(ReceivedContent)>;
    using SendCompletion = std::function<void(std::optional<NetworkError>)>;

    NetworkConnection() = default;
    NetworkConnection(const NetworkConnection &) = delete;
    NetworkConnection &operator=(const NetworkConnection &) = delete;
    virtual ~NetworkConnection() = default;

    // An empty handler removes the current one; states that arrive later are not reported.
    virtual void setStateHandler(StateHandler handler) = 0;
    // Begins the handshake; ready means it finished.
    virtual void start() = 0;
    // One read of at least `minimumLength` and at most `maximumLength` bytes. It may complete with
    // fewer than the minimum together with the end of the stream or an error.
    virtual void receive(qsizetype minimumLength, qsizetype maximumLength, ReceiveCompletion completion) = 0;
    // Completes with an error if the bytes could not be sent.
    virtual void send(QByteArray content, SendCompletion completion) = 0;
    virtual void cancel() = 0;

    // What the system knows right now, asked without waiting and without any handler running.
    // Bytes handed to send that the network has not yet taken; 0 once the connection has ended.
    [[nodiscard]] virtual qint64 queuedByteCount() const = 0;
    // The peer has closed its side, even if no read has reported it yet; true once ended.
    [[nodiscard]] virtual bool hasPeerEnded() const = 0;
    // The peer has sent at least one byte, which before the handshake is its first TLS record.
    [[nodiscard]] virtual bool hasReceivedBytes() const = 0;
};

} // namespace tarnwick
