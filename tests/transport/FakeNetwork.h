// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/TaskScheduler.h"
#include "Tarnwick/transport/NetworkConnection.h"
#include "Tarnwick/transport/NetworkListener.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tarnwick::testing {

// What a fake connection was asked, and the means to answer as the platform would. The test keeps
// this while the object under test owns the connection itself.
struct FakeConnectionProbe {
    // "setStateHandler", "clearStateHandler", "start", "receive MIN MAX", "send HEX", "cancel", "destroyed"
    QStringList calls;
    NetworkConnection::StateHandler stateHandler;
    NetworkConnection::ReceiveCompletion pendingReceive;
    QList<NetworkConnection::SendCompletion> pendingSends;
    // What the connection answers when asked; the test sets them as the network would change.
    qint64 queuedByteCount = 0;
    bool peerEnded = false;
    bool receivedBytes = false;

    // Answers as the platform does: only an installed handler hears the state.
    void deliverState(ConnectionState::Kind kind, std::optional<NetworkError> error = std::nullopt) const;
    // Fails the test when no read is outstanding.
    void completeReceive(ReceivedContent received);
    void completeSend(qsizetype index, std::optional<NetworkError> error);
    [[nodiscard]] bool hasPendingReceive() const { return bool(pendingReceive); }
};

// Does exactly what the probe records and fails the test on any call the protocol rules out:
// a second start, a read while one is outstanding, anything but a handler change after cancel.
class FakeNetworkConnection final : public NetworkConnection {
public:
    explicit FakeNetworkConnection(std::shared_ptr<FakeConnectionProbe> probe) : m_probe(std::move(probe)) {}
    ~FakeNetworkConnection() override;

    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype minimumLength, qsizetype maximumLength, ReceiveCompletion completion) override;
    void send(QByteArray content, SendCompletion completion) override;
    void cancel() override;
    [[nodiscard]] qint64 queuedByteCount() const override { return m_probe->queuedByteCount; }
    [[nodiscard]] bool hasPeerEnded() const override { return m_probe->peerEnded; }
    [[nodiscard]] bool hasReceivedBytes() const override { return m_probe->receivedBytes; }

private:
    void requireOpen(const char *call) const;

    std::shared_ptr<FakeConnectionProbe> m_probe;
    bool m_started = false;
    bool m_cancelled = false;
};

struct FakeListenerProbe {
    QStringList calls; // "setStateHandler", "setNewConnectionHandler", "setServiceRegistrationHandler",
                       // "setServiceFailureHandler" (or
                       // "clear..." for empty ones), "start", "cancel", "port"
    NetworkListener::StateHandler stateHandler;
    NetworkListener::NewConnectionHandler newConnectionHandler;
    NetworkListener::ServiceRegistrationHandler serviceRegistrationHandler;
    NetworkListener::ServiceFailureHandler serviceFailureHandler;
    std::optional<quint16> port; // port() fails the test unless this is scripted

    void deliverState(ListenerState::Kind kind, std::optional<NetworkError> error = std::nullopt) const;
    void deliverConnection(std::unique_ptr<NetworkConnection> connection) const;
    void deliverServiceName(const QString &name) const;
    void deliverServiceFailure(const QString &description) const;
};

class FakeNetworkListener final : public NetworkListener {
public:
    explicit FakeNetworkListener(std::shared_ptr<FakeListenerProbe> probe) : m_probe(std::move(probe)) {}

    void setStateHandler(StateHandler handler) override;
    void setNewConnectionHandler(NewConnectionHandler handler) override;
    void setServiceRegistrationHandler(ServiceRegistrationHandler handler) override;
    void setServiceFailureHandler(ServiceFailureHandler handler) override;
    void start() override;
    void cancel() override;
    [[nodiscard]] quint16 port() const override;

private:
    std::shared_ptr<FakeListenerProbe> m_probe;
    bool m_started = false;
};

// Time moves only when the test says so.
class ManualScheduler final : public TaskScheduler {
public:
    [[nodiscard]] std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds delay,
                                                          std::function<void()> task) override;

    // Runs every task that falls due, in the order of their due times.
    void advance(std::chrono::milliseconds duration);
    [[nodiscard]] qsizetype pendingCount() const;

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> task;
        std::shared_ptr<bool> cancelled;
    };

    std::chrono::milliseconds m_now{0};
    QList<Entry> m_entries;
};

} // namespace tarnwick::testing
