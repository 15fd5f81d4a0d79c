// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/StatusNotifierWatcherWait.h"

#include "Tarnwick/platform/linux/ShellLog.h"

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
    qCDebug(lcShell, "Waiting up to %lld ms for a tray", qlonglong(limit.count()));
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { finish("no tray came in time"); });
    m_limit.start(limit);
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this] { finish("there is no session bus"); }, Qt::QueuedConnection);
        return;
    }
    auto *arrival = new QDBusServiceWatcher(watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(arrival, &QDBusServiceWatcher::serviceRegistered, this, [this] { finish("a tray came"); });
    // Asked after the watch is in place, so a watcher that arrives in between is not missed.
    auto *answer = new QDBusPendingCallWatcher(bus.interface()->asyncCall(u"NameHasOwner"_s, watcher), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (QDBusPendingReply<bool>(*call).value())
            finish("a tray is there");
    });
}

void StatusNotifierWatcherWait::finish(const char *why)
{
    m_limit.stop();
    if (const auto done = std::exchange(m_done, nullptr)) {
        qCDebug(lcShell, "The wait for a tray ends: %s", why);
        done();
    }
}

} // namespace tarnwick
