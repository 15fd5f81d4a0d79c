// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServerWatch.h"

#include <QList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace tarnwick {

QDBusMessage avahiServer::call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

AvahiServerWatch::AvahiServerWatch(const QDBusConnection &bus, PresenceHandler presenceChanged,
                                   StateHandler stateChanged)
    : m_owner(avahiServer::service, bus, QDBusServiceWatcher::WatchForOwnerChange),
      m_state(bus, {avahiServer::service, avahiServer::path, avahiServer::interface, u"StateChanged"_s},
              [stateChanged = std::move(stateChanged)](const QDBusMessage &signal) {
                  const QList<QVariant> arguments = signal.arguments();
                  if (arguments.size() >= 2)
                      stateChanged(avahiServer::State(arguments.at(0).toInt()), arguments.at(1).toString());
              })
{
    // A restart gives two changes, the old owner leaving and the new one arriving.
    QObject::connect(
        &m_owner, &QDBusServiceWatcher::serviceOwnerChanged, &m_owner,
        [presenceChanged = std::move(presenceChanged)](const QString &, const QString &, const QString &newOwner) {
            presenceChanged(!newOwner.isEmpty());
        });
}

} // namespace tarnwick
