// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiEntryGroup.h"

#include <QDBusArgument>
#include <QMetaType>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr auto groupInterface = "org.freedesktop.Avahi.EntryGroup"_L1;

// Avahi's AVAHI_IF_UNSPEC and AVAHI_PROTO_UNSPEC.
constexpr int anyInterface = -1;
constexpr int anyProtocol = -1;

// TXT strings as the "aay" Avahi asks for; QtDBus knows no byte array list of its own.
QDBusArgument byteArrays(const QList<QByteArray> &strings)
{
    QDBusArgument array;
    array.beginArray(QMetaType::fromType<QByteArray>());
    for (const QByteArray &string : strings)
        array << string;
    array.endArray();
    return array;
}

QDBusMessage groupCall(const QString &daemon, const QDBusObjectPath &path, const QString &method)
{
    return QDBusMessage::createMethodCall(daemon, path.path(), groupInterface, method);
}

} // namespace

AvahiEntryGroup::AvahiEntryGroup(const QDBusConnection &bus, const QString &daemon, const QDBusObjectPath &path,
                                 StateHandler stateChanged)
    : m_bus(bus), m_daemon(daemon), m_path(path),
      m_state(bus, {daemon, path.path(), groupInterface, u"StateChanged"_s},
              [stateChanged = std::move(stateChanged)](const QDBusMessage &signal) {
                  const QList<QVariant> arguments = signal.arguments();
                  if (arguments.size() >= 2)
                      stateChanged(State(arguments.at(0).toInt()), arguments.at(1).toString());
              })
{
}

AvahiEntryGroup::~AvahiEntryGroup()
{
    free(m_bus, m_daemon, m_path);
}

void AvahiEntryGroup::free(const QDBusConnection &bus, const QString &daemon, const QDBusObjectPath &path)
{
    // Nobody waits for the answer: the service is withdrawn whenever the daemon gets to it, and a
    // daemon gone meanwhile took the group with it.
    bus.send(groupCall(daemon, path, u"Free"_s));
}

QDBusMessage AvahiEntryGroup::call(const QString &method) const
{
    return groupCall(m_daemon, m_path, method);
}

void AvahiEntryGroup::addService(const QByteArray &name, const QString &type, quint16 port,
                                 const QList<QByteArray> &txt, DBusAnswerHandler answered)
{
    QDBusMessage message = call(u"AddService"_s);
    // An empty domain and host are the daemon's defaults.
    message.setArguments({anyInterface, anyProtocol, 0U, QString::fromUtf8(name), type, QString(), QString(),
                          QVariant::fromValue(port), QVariant::fromValue(byteArrays(txt))});
    callAsync(m_bus, message, m_context, std::move(answered));
}

void AvahiEntryGroup::commit(DBusAnswerHandler answered)
{
    callAsync(m_bus, call(u"Commit"_s), m_context, std::move(answered));
}

void AvahiEntryGroup::reset()
{
    // The daemon handles one connection's calls in order, so what is added next comes after it.
    m_bus.send(call(u"Reset"_s));
}

} // namespace tarnwick
