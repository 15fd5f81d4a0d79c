// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

// Gives every signal of one name that a service sends from one object and interface to a
// handler on the main loop, for as long as the subscription exists. Signals of whoever owns the
// service name at the time, so a service that restarts keeps being heard, and nobody else is.
class DBusSignalSubscription final : public QObject {
    Q_OBJECT

public:
    struct Source {
        QString service;
        QString path;
        QString interface;
        QString name;
    };
    using Handler = std::function<void(const QDBusMessage &signal)>;

    DBusSignalSubscription(QDBusConnection bus, const Source &source, Handler handler);

private:
    // Invokable for QtDBus, which finds it by name.
    Q_INVOKABLE void deliver(const QDBusMessage &signal);

    Handler m_handler;
};

} // namespace tarnwick
