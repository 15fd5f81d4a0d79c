// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/transport/FakeNetwork.h"

#include <QTest>

#include <algorithm>

namespace tarnwick::testing {

namespace {

void failLoudly(const QString &message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

QString handlerCall(const char *name, bool set)
{
    return QString::fromLatin1(set ? "set" : "clear") + QString::fromLatin1(name);
}

} // namespace

void FakeConnectionProbe::deliverState(ConnectionState::Kind kind, std::optional<NetworkError> error) const
{
    if (stateHandler) {
        const auto handler = stateHandler;
        handler({.kind = kind, .error = std::move(error)});
    }
}

void FakeConnectionProbe::completeReceive(ReceivedContent received)
{
    if (!pendingReceive) {
        failLoudly(QStringLiteral("the test completed a read nobody asked for"));
        return;
    }
    const auto completion = std::exchange(pendingReceive, nullptr);
    completion(std::move(received));
}

void FakeConnectionProbe::completeSend(qsizetype index, std::optional<NetworkError> error)
{
    if (index >= pendingSends.size() || !pendingSends.at(index)) {
        failLoudly(QStringLiteral("the test completed send %1, which is not pending").arg(index));
        return;
    }
    const auto completion = std::exchange(pendingSends[index], nullptr);
    completion(std::move(error));
}

FakeNetworkConnection::~FakeNetworkConnection()
{
    m_probe->calls.append(QStringLiteral("destroyed"));
}

void FakeNetworkConnection::setStateHandler(StateHandler handler)
{
    m_probe->calls.append(handlerCall("StateHandler", bool(handler)));
    m_probe->stateHandler = std::move(handler);
}

void FakeNetworkConnection::start()
{
    requireOpen("start");
    if (m_started)
        failLoudly(QStringLiteral("FakeNetworkConnection: start called twice"));
    m_started = true;
    m_probe->calls.append(QStringLiteral("start"));
}

void FakeNetworkConnection::receive(qsizetype minimumLength, qsizetype maximumLength, ReceiveCompletion completion)
{
    requireOpen("receive");
    if (m_probe->pendingReceive)
        failLoudly(QStringLiteral("FakeNetworkConnection: a second read while one is outstanding"));
    m_probe->calls.append(QStringLiteral("receive %1 %2").arg(minimumLength).arg(maximumLength));
    m_probe->pendingReceive = std::move(completion);
}

void FakeNetworkConnection::send(QByteArray content, SendCompletion completion)
{
    requireOpen("send");
    m_probe->calls.append(QStringLiteral("send ") + QString::fromLatin1(content.toHex()));
    m_probe->pendingSends.append(std::move(completion));
}

void FakeNetworkConnection::cancel()
{
    if (m_cancelled)
        failLoudly(QStringLiteral("FakeNetworkConnection: cancel called twice"));
    m_cancelled = true;
    m_probe->calls.append(QStringLiteral("cancel"));
}

void FakeNetworkConnection::requireOpen(const char *call) const
{
    if (m_cancelled)
        failLoudly(QStringLiteral("FakeNetworkConnection: %1 after cancel").arg(QString::fromLatin1(call)));
}

void FakeListenerProbe::deliverState(ListenerState::Kind kind, std::optional<NetworkError> error) const
{
    if (stateHandler) {
        const auto handler = stateHandler;
        handler({.kind = kind, .error = std::move(error)});
    }
}

void FakeListenerProbe::deliverConnection(std::unique_ptr<NetworkConnection> connection) const
{
    if (newConnectionHandler) {
        const auto handler = newConnectionHandler;
        handler(std::move(connection));
    }
}

void FakeListenerProbe::deliverServiceName(const QString &name) const
{
    if (serviceRegistrationHandler) {
        const auto handler = serviceRegistrationHandler;
        handler(name);
    }
}

void FakeListenerProbe::deliverServiceFailure(const QString &description) const
{
    if (serviceFailureHandler) {
        const auto handler = serviceFailureHandler;
        handler(description);
    }
}

void FakeNetworkListener::setStateHandler(StateHandler handler)
{
    m_probe->calls.append(handlerCall("StateHandler", bool(handler)));
    m_probe->stateHandler = std::move(handler);
}

void FakeNetworkListener::setNewConnectionHandler(NewConnectionHandler handler)
{
    m_probe->calls.append(handlerCall("NewConnectionHandler", bool(handler)));
    m_probe->newConnectionHandler = std::move(handler);
}

void FakeNetworkListener::setServiceRegistrationHandler(ServiceRegistrationHandler handler)
{
    m_probe->calls.append(handlerCall("ServiceRegistrationHandler", bool(handler)));
    m_probe->serviceRegistrationHandler = std::move(handler);
}

void FakeNetworkListener::setServiceFailureHandler(ServiceFailureHandler handler)
{
    m_probe->calls.append(handlerCall("ServiceFailureHandler", bool(handler)));
    m_probe->serviceFailureHandler = std::move(handler);
}

void FakeNetworkListener::start()
{
    if (m_started)
        failLoudly(QStringLiteral("FakeNetworkListener: start called twice"));
    m_started = true;
    m_probe->calls.append(QStringLiteral("start"));
}

void FakeNetworkListener::cancel()
{
    m_probe->calls.append(QStringLiteral("cancel"));
}

quint16 FakeNetworkListener::port() const
{
    m_probe->calls.append(QStringLiteral("port"));
    if (!m_probe->port) {
        failLoudly(QStringLiteral("FakeNetworkListener: port asked for, but the test scripted none"));
        return 0;
    }
    return *m_probe->port;
}

namespace {

class ManualTask final : public ScheduledTask {
public:
    explicit ManualTask(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}
    ~ManualTask() override { *m_cancelled = true; }
    void cancel() override { *m_cancelled = true; }

private:
    std::shared_ptr<bool> m_cancelled;
};

} // namespace

std::unique_ptr<ScheduledTask> ManualScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    auto cancelled = std::make_shared<bool>(false);
    m_entries.append({m_now + delay, std::move(task), cancelled});
    return std::make_unique<ManualTask>(cancelled);
}

void ManualScheduler::advance(std::chrono::milliseconds duration)
{
    const std::chrono::milliseconds end = m_now + duration;
    while (true) {
        // A task may schedule others, so the earliest due entry is looked up afresh each time.
        auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry &a, const Entry &b) { return a.due < b.due; });
        if (next == m_entries.end() || next->due > end)
            break;
        m_now = next->due;
        const Entry entry = *next;
        m_entries.erase(next);
        if (!*entry.cancelled)
            entry.task();
    }
    m_now = end;
}

qsizetype ManualScheduler::pendingCount() const
{
    return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return !*entry.cancelled; });
}

} // namespace tarnwick::testing
