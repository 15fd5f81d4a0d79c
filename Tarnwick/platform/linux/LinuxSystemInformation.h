// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/SystemInformation.h"
#include "Tarnwick/platform/linux/AvahiServerWatch.h"
#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>

#include <chrono>

namespace tarnwick {

// The names from systemd's host name service and the Avahi daemon on the system bus, with the
// kernel's host name when either is missing. The computer name is read again when the host name
// service says its properties changed, the network host name when Avahi comes or goes or runs
// again after a rename. A Linux desktop is no macOS release.
class LinuxSystemInformation final : public SystemInformation {
public:
    // Both services answer at once when they run; the limit only keeps a stuck one from holding
    // up the names, which then stay the fallbacks.
    explicit LinuxSystemInformation(std::chrono::milliseconds replyTimeout = std::chrono::seconds(2));

    [[nodiscard]] std::optional<QString> computerName() const override { return m_computerName.value; }
    [[nodiscard]] QString networkHostName() const override { return m_networkHostName.value; }
    [[nodiscard]] QVersionNumber systemVersion() const override;

    void whenNamesKnown(std::function<void()> known) override;
    void setNamesChangedHandler(std::function<void()> changed) override { m_namesChanged = std::move(changed); }

private:
    // One name as last read. Only the answer to the latest reading counts: one asked for since
    // supersedes it.
    template <typename Value>
    struct Name {
        Value value;
        quint64 readings = 0;
        bool known = false;
    };

    void readComputerName();
    void readNetworkHostName();
    template <typename Value>
    void use(Name<Value> &name, quint64 reading, const Value &value);

    QDBusConnection m_bus;
    int m_replyTimeoutMilliseconds;
    Name<std::optional<QString>> m_computerName;
    Name<QString> m_networkHostName;
    QList<std::function<void()>> m_waitingForNames;
    std::function<void()> m_namesChanged;
    // Parent of the calls in flight: their answers are dropped once this object is gone.
    QObject m_context;
    DBusSignalSubscription m_hostNameService;
    AvahiServerWatch m_avahi;
};

} // namespace tarnwick
