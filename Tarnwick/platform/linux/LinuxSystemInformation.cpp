#include "Tarnwick/platform/linux/LinuxSystemInformation.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Both services answer at once when they run; the limit only keeps a stuck one from freezing
// the host, which then falls back to the kernel's host name.
constexpr int replyTimeoutMilliseconds = 2000;

QDBusMessage callSystemService(const QString &service, const QString &path, const QString &interface,
                               const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call, QDBus::Block, replyTimeoutMilliseconds);
}

} // namespace

std::optional<QString> LinuxSystemInformation::computerName()
{
    const QDBusMessage reply =
        callSystemService(u"org.freedesktop.hostname1"_s, u"/org/freedesktop/hostname1"_s,
                          u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s, {u"org.freedesktop.hostname1"_s});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const auto properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        // The pretty name is the one people choose; the others are what it was derived from.
        for (const auto *property : {"PrettyHostname", "StaticHostname", "Hostname"}) {
            const QString name = properties.value(QLatin1StringView(property)).toString().trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    if (const QString kernelName = QSysInfo::machineHostName(); !kernelName.isEmpty())
        return kernelName;
    return std::nullopt;
}

QString LinuxSystemInformation::networkHostName()
{
    const QDBusMessage reply =
        callSystemService(u"org.freedesktop.Avahi"_s, u"/"_s, u"org.freedesktop.Avahi.Server"_s, u"GetHostNameFqdn"_s);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        if (QString name = reply.arguments().constFirst().toString(); !name.isEmpty())
            return name;
    }
    // What Avahi would answer to, had it been running.
    const QString kernelName = QSysInfo::machineHostName();
    return kernelName.contains(u'.') ? kernelName : kernelName + ".local"_L1;
}

QVersionNumber LinuxSystemInformation::systemVersion()
{
    // A distribution's own numbering (Fedora 41, say) would pass for a macOS release and rename
    // the permissions the phone is told about.
    return {};
}

} // namespace tarnwick
