// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/ServiceBrowser.h"

#include "Tarnwick/common/Result.h"
#include "Tarnwick/common/TaskScheduler.h"

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick::client {

struct FoundHost {
    QString name;
    QHostAddress address;
    quint16 port = 0;
};

struct HostSearchFailure {
    enum class Kind {
        notFound,       // the network answered, and no host has the identifier
        browsingFailed, // the network could not be searched
    };

    Kind kind;
    QString message;
};

// Finds the host that advertises a host identifier in the TXT "id" of its DNS-SD service. The
// search ends when the network has answered (all for now), or at the latest after searchTimeout.
class HostFinder final {
public:
    static constexpr std::chrono::milliseconds searchTimeout{10'000};
    using FinishedHandler = std::function<void(const Result<FoundHost, HostSearchFailure> &result)>;

    HostFinder(ServiceBrowser &browser, TaskScheduler &scheduler) : m_browser(browser), m_scheduler(scheduler) {}
    HostFinder(const HostFinder &) = delete;
    HostFinder &operator=(const HostFinder &) = delete;
    ~HostFinder();

    // Reports once, never from inside this call; the handler may destroy the finder.
    void find(const QString &hostID, FinishedHandler handler);

private:
    void handleFound(const BrowsedService &service);
    void settle();
    void finish(const Result<FoundHost, HostSearchFailure> &result);

    ServiceBrowser &m_browser;
    TaskScheduler &m_scheduler;
    QString m_hostID;
    FinishedHandler m_handler;
    std::unique_ptr<ScheduledTask> m_deadline;
    // A match on an IPv6 address, kept in case no IPv4 address of the host turns up.
    std::optional<FoundHost> m_ipv6Match;
};

} // namespace tarnwick::client
