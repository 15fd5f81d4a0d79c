// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/LinuxSystemInformation.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/DesktopLog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QSysInfo>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const auto hostNameService = u"org.freedesktop.hostname1"_s;
const auto hostNamePath = u"/org/freedesktop/hostname1"_s;
const auto propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

std::optional<QString> kernelComputerName()
{
    if (QString kernelName = QSysInfo::machineHostName(); !kernelName.isEmpty())
        return kernelName;
    return std::nullopt;
}

// What Avahi would answer to, had it been running.
QString kernelNetworkHostName()
{
    const QString kernelName = QSysInfo::machineHostName();
    return kernelName.contains(u'.') ? kernelName : kernelName + ".local"_L1;
}

// The kernel's name stands in for an unanswered call, and the log says why.
void logUnanswered(const char *service, const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ReplyMessage)
        qCDebug(lcDesktop, "%s didn't answer: %s", service, qUtf8Printable(answer.errorMessage()));
}

std::optional<QString> computerNameFrom(const QDBusMessage &answer)
{
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
        const auto properties = qdbus_cast<QVariantMap>(answer.arguments().constFirst());
        // The pretty name is the one people choose; the others are what it was derived from.
        for (const auto *property : {"PrettyHostname", "StaticHostname", "Hostname"}) {
            QString name = properties.value(QLatin1StringView(property)).toString().trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return kernelComputerName();
}

QString networkHostNameFrom(const QDBusMessage &answer)
{
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
        if (QString name = answer.arguments().constFirst().toString(); !name.isEmpty())
            return name;
    }
    return kernelNetworkHostName();
}

} // namespace

LinuxSystemInformation::LinuxSystemInformation(std::chrono::milliseconds replyTimeout)
    : m_bus(QDBusConnection::systemBus()), m_replyTimeoutMilliseconds(int(replyTimeout.count())),
      m_computerName{kernelComputerName()}, m_networkHostName{kernelNetworkHostName()},
      m_hostNameService(m_bus, {hostNameService, hostNamePath, propertiesInterface, u"PropertiesChanged"_s},
                        [this](const QDBusMessage &) { readComputerName(); }),
      m_avahi(
          m_bus, [this](bool) { readNetworkHostName(); },
          [this](avahiServer::State state, const QString &) {
              // A new host name is taken in REGISTERING and answered to once RUNNING.
              if (state == avahiServer::running)
                  readNetworkHostName();
          })
{
    readComputerName();
    readNetworkHostName();
}

QVersionNumber LinuxSystemInformation::systemVersion() const
{
    // A distribution's own numbering (Fedora 41, say) would pass for a macOS release and rename
    // the permissions the phone is told about.
    return {};
}

void LinuxSystemInformation::whenNamesKnown(std::function<void()> known)
{
    if (m_computerName.known && m_networkHostName.known)
        QMetaObject::invokeMethod(&m_context, std::move(known), Qt::QueuedConnection);
    else
        m_waitingForNames.append(std::move(known));
}

void LinuxSystemInformation::readComputerName()
{
    QDBusMessage call = QDBusMessage::createMethodCall(hostNameService, hostNamePath, propertiesInterface, u"GetAll"_s);
    call.setArguments({hostNameService});
    callAsync(
        m_bus, call, m_context,
        [this, reading = ++m_computerName.readings](const QDBusMessage &answer) {
            logUnanswered("The host name service", answer);
            const std::optional<QString> name = computerNameFrom(answer);
            qCDebug(lcDesktop, "The computer name reads \"%s\"", qUtf8Printable(name.value_or(QString())));
            use(m_computerName, reading, name);
        },
        m_replyTimeoutMilliseconds);
}

void LinuxSystemInformation::readNetworkHostName()
{
    callAsync(
        m_bus, avahiServer::call(u"GetHostNameFqdn"_s), m_context,
        [this, reading = ++m_networkHostName.readings](const QDBusMessage &answer) {
            logUnanswered("The Avahi daemon", answer);
            const QString name = networkHostNameFrom(answer);
            qCDebug(lcDesktop, "The network host name reads %s", qUtf8Printable(name));
            use(m_networkHostName, reading, name);
        },
        m_replyTimeoutMilliseconds);
}

template <typename Value>
void LinuxSystemInformation::use(Name<Value> &name, quint64 reading, const Value &value)
{
    if (reading != name.readings)
        return;
    name.known = true;
    const bool changed = std::exchange(name.value, value) != value;
    if (m_computerName.known && m_networkHostName.known) {
        for (std::function<void()> &known : std::exchange(m_waitingForNames, {}))
            QMetaObject::invokeMethod(&m_context, std::move(known), Qt::QueuedConnection);
    }
    if (const std::function<void()> namesChanged = m_namesChanged; changed && namesChanged)
        namesChanged();
}

} // namespace tarnwick
