// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

namespace tarnwick {

DBusSignalSubscription::DBusSignalSubscription(QDBusConnection bus, const Source &source, Handler handler)
    : m_handler(std::move(handler))
{
    // Undone by QtDBus when this object goes. A slot that takes the message alone matches the
    // signal whatever its arguments.
    bus.connect(source.service, source.path, source.interface, source.name, this, SLOT(deliver(QDBusMessage)));
}

void DBusSignalSubscription::deliver(const QDBusMessage &signal)
{
    // A copy: the handler may end this subscription.
    if (const Handler handler = m_handler)
        handler(signal);
}

} // namespace tarnwick
