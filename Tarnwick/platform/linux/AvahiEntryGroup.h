// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

// One entry group of an Avahi daemon, the unit it publishes and withdraws: made by the server's
// EntryGroupNew, freed when this object goes. It talks to the daemon that made it, by that
// daemon's unique name, so a daemon started since never hears of it. Answers and state changes
// come on the main loop, and stop when this object goes.
class AvahiEntryGroup final {
public:
    // The group's states, as its StateChanged gives them.
    enum State : int { uncommitted = 0, registering = 1, established = 2, collision = 3, failure = 4 };
    // The error is the name of an Avahi error; it says why for FAILURE.
    using StateHandler = std::function<void(State state, const QString &errorName)>;

    // `daemon` is the unique bus name of the daemon that made the group.
    AvahiEntryGroup(const QDBusConnection &bus, const QString &daemon, const QDBusObjectPath &path,
                    StateHandler stateChanged);
    AvahiEntryGroup(const AvahiEntryGroup &) = delete;
    AvahiEntryGroup &operator=(const AvahiEntryGroup &) = delete;
    ~AvahiEntryGroup();

    // On every interface and protocol, in the default domain, at this host.
    void addService(const QByteArray &name, const QString &type, quint16 port, const QList<QByteArray> &txt,
                    DBusAnswerHandler answered);
    void commit(DBusAnswerHandler answered);
    // Withdraws what the group holds, to be added again.
    void reset();

    // Frees a group that is not wanted, without an object for it.
    static void free(const QDBusConnection &bus, const QString &daemon, const QDBusObjectPath &path);

private:
    [[nodiscard]] QDBusMessage call(const QString &method) const;

    QDBusConnection m_bus;
    QString m_daemon;
    QDBusObjectPath m_path;
    DBusSignalSubscription m_state;
    // Parent of the calls in flight: their answers are dropped once the group is gone.
    QObject m_context;
};

} // namespace tarnwick
