// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tarnwick::client {

// One DNS-SD service resolved on one address: a service seen on several addresses comes once for each.
struct BrowsedService {
    QString name;
    QHostAddress address;
    quint16 port = 0;
    QList<std::pair<QString, QString>> txtRecord;
};

// Browses the local network for DNS-SD services of one type. Handlers run on the main thread,
// never from inside the call that caused them and never after stop() or destruction.
class ServiceBrowser {
public:
    struct Handlers {
        std::function<void(const BrowsedService &service)> found;
        // Every service known so far has been reported; later ones still will be.
        std::function<void()> allForNow;
        // Browsing stopped; the description is the system's own.
        std::function<void(const QString &description)> failed;
    };

    ServiceBrowser() = default;
    ServiceBrowser(const ServiceBrowser &) = delete;
    ServiceBrowser &operator=(const ServiceBrowser &) = delete;
    virtual ~ServiceBrowser() = default;

    // Replaces any browse in progress.
    virtual void browse(const QString &type, Handlers handlers) = 0;
    virtual void stop() = 0;
};

} // namespace tarnwick::client
