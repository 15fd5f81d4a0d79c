#include "Tarnwick/platform/linux/StatusNotifierWatcherWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace tarnwick {

using namespace Qt::StringLiterals;

StatusNotifierWatcherWait::StatusNotifierWatcherWait(std::chrono::milliseconds limit, std::function<void()> done,
                                                     QObject *parent)
    : QObject(parent), m_done(std::move(done))
{
    const QString watcher = u"org.kde.StatusNotifierWatcher"_s;
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &StatusNotifierWatcherWait::finish);
    m_limit.start(limit);
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(this, &StatusNotifierWatcherWait::finish, Qt::QueuedConnection);
        return;
    }
    auto *arrival = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(arrival, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierWatcherWait::finish);
    // Asked after the watch is in place, so a watcher that arrives in between is not missed.
    auto *answer = new QDBusPendingCallWatcher(bus.interface()->asyncCall(u"NameHasOwner"_s, watcher), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (QDBusPendingReply<bool>(*call).value())
            finish();
    });
}

void StatusNotifierWatcherWait::finish()
{
    m_limit.stop();
    if (const auto done = std::exchange(m_done, nullptr))
        done();
}

} // namespace tarnwick
