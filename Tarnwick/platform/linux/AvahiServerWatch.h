// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QString>

#include <functional>

namespace tarnwick {

// The Avahi daemon's server object on the system bus.
namespace avahiServer {
inline constexpr auto service = QLatin1StringView("org.freedesktop.Avahi");
inline constexpr auto path = QLatin1StringView("/");
inline constexpr auto interface = QLatin1StringView("org.freedesktop.Avahi.Server");

// The server's states, as its GetState and StateChanged give them.
enum State : int { invalid = 0, registering = 1, running = 2, collision = 3, failure = 4 };

[[nodiscard]] QDBusMessage call(const QString &method);
} // namespace avahiServer

// Tells when an Avahi daemon comes to or leaves the bus, and when its server's state changes
// (REGISTERING while it renames the host, RUNNING once it answers to the name). Handlers run on
// the main loop, from the bus's signals.
class AvahiServerWatch final {
public:
    using PresenceHandler = std::function<void(bool present)>;
    // The error is the name of an Avahi error; it says why for FAILURE.
    using StateHandler = std::function<void(avahiServer::State state, const QString &errorName)>;

    AvahiServerWatch(const QDBusConnection &bus, PresenceHandler presenceChanged, StateHandler stateChanged);

private:
    QDBusServiceWatcher m_owner;
    DBusSignalSubscription m_state;
};

} // namespace tarnwick
