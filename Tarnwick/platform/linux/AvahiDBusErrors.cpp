// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiDBusErrors.h"

#include <avahi-common/error.h>

#include <QLatin1StringView>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The daemon's names of Avahi's errors, in the order of their numbers from 0 down: each number
// is minus its index. libavahi-common exports no such table, and libavahi-client's has no
// public header.
constexpr std::array<QLatin1StringView, -AVAHI_ERR_MAX> daemonErrorNames{
    "org.freedesktop.Avahi.Success"_L1,
    "org.freedesktop.Avahi.Failure"_L1,
    "org.freedesktop.Avahi.BadStateError"_L1,
    "org.freedesktop.Avahi.InvalidHostNameError"_L1,
    "org.freedesktop.Avahi.InvalidDomainNameError"_L1,
    "org.freedesktop.Avahi.NoNetworkError"_L1,
    "org.freedesktop.Avahi.InvalidTTLError"_L1,
    "org.freedesktop.Avahi.IsPatternError"_L1,
    "org.freedesktop.Avahi.CollisionError"_L1,
    "org.freedesktop.Avahi.InvalidRecordError"_L1,
    "org.freedesktop.Avahi.InvalidServiceNameError"_L1,
    "org.freedesktop.Avahi.InvalidServiceTypeError"_L1,
    "org.freedesktop.Avahi.InvalidPortError"_L1,
    "org.freedesktop.Avahi.InvalidKeyError"_L1,
    "org.freedesktop.Avahi.InvalidAddressError"_L1,
    "org.freedesktop.Avahi.TimeoutError"_L1,
    "org.freedesktop.Avahi.TooManyClientsError"_L1,
    "org.freedesktop.Avahi.TooManyObjectsError"_L1,
    "org.freedesktop.Avahi.TooManyEntriesError"_L1,
    "org.freedesktop.Avahi.OSError"_L1,
    "org.freedesktop.DBus.Error.AccessDenied"_L1,
    "org.freedesktop.Avahi.InvalidOperationError"_L1,
    "org.freedesktop.Avahi.DBusError"_L1,
    "org.freedesktop.Avahi.DisconnectedError"_L1,
    "org.freedesktop.Avahi.NoMemoryError"_L1,
    "org.freedesktop.Avahi.InvalidObjectError"_L1,
    "org.freedesktop.Avahi.NoDaemonError"_L1,
    "org.freedesktop.Avahi.InvalidInterfaceError"_L1,
    "org.freedesktop.Avahi.InvalidInterfaceProtocolError"_L1,
    "org.freedesktop.Avahi.InvalidFlagsError"_L1,
    "org.freedesktop.Avahi.NotFoundError"_L1,
    "org.freedesktop.Avahi.InvalidConfigurationError"_L1,
    "org.freedesktop.Avahi.VersionMismatchError"_L1,
    "org.freedesktop.Avahi.InvalidServiceSubtypeError"_L1,
    "org.freedesktop.Avahi.InvalidPacketError"_L1,
    "org.freedesktop.Avahi.InvalidDNSErrorError"_L1,
    "org.freedesktop.Avahi.DNSFORMERR"_L1,
    "org.freedesktop.Avahi.DNSSERVFAIL"_L1,
    "org.freedesktop.Avahi.DNSNXDOMAIN"_L1,
    "org.freedesktop.Avahi.DNSNOTIMP"_L1,
    "org.freedesktop.Avahi.DNSREFUSED"_L1,
    "org.freedesktop.Avahi.DNSYXDOMAIN"_L1,
    "org.freedesktop.Avahi.DNSYXRRSET"_L1,
    "org.freedesktop.Avahi.DNSNXRRSET"_L1,
    "org.freedesktop.Avahi.DNSNOTAUTH"_L1,
    "org.freedesktop.Avahi.DNSNOTZONE"_L1,
    "org.freedesktop.Avahi.InvalidRDataError"_L1,
    "org.freedesktop.Avahi.InvalidDNSClassError"_L1,
    "org.freedesktop.Avahi.InvalidDNSTypeError"_L1,
    "org.freedesktop.Avahi.NotSupportedError"_L1,
    "org.freedesktop.Avahi.NotPermittedError"_L1,
    "org.freedesktop.Avahi.InvalidArgumentError"_L1,
    "org.freedesktop.Avahi.IsEmptyError"_L1,
    "org.freedesktop.Avahi.NoChangeError"_L1,
};

// What the bus or QtDBus answers in the daemon's place: no daemon on the bus, no bus at all
// (as the daemon's own library says it), or no answer in time.
constexpr std::array<std::pair<QLatin1StringView, int>, 3> busErrors{{
    {"org.freedesktop.DBus.Error.ServiceUnknown"_L1, AVAHI_ERR_NO_DAEMON},
    {"org.freedesktop.DBus.Error.Disconnected"_L1, AVAHI_ERR_NO_DAEMON},
    {"org.freedesktop.DBus.Error.NoReply"_L1, AVAHI_ERR_TIMEOUT},
}};

} // namespace

int avahiErrorNumber(const QString &errorName)
{
    for (std::size_t index = 0; index < daemonErrorNames.size(); ++index) {
        if (errorName == daemonErrorNames.at(index))
            return -static_cast<int>(index);
    }
    for (const auto &[name, number] : busErrors) {
        if (errorName == name)
            return number;
    }
    return AVAHI_ERR_DBUS_ERROR;
}

QString avahiErrorDescription(int errorNumber)
{
    return QString::fromUtf8(avahi_strerror(errorNumber));
}

} // namespace tarnwick
