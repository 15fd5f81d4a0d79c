// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tarnwick {

// One DNS-SD service as the listener asks for it. The TXT pairs keep their order.
struct AdvertisedService {
    QString name;
    QString type;
    quint16 port = 0;
    QList<std::pair<QString, QString>> txtRecord;

    friend bool operator==(const AdvertisedService &, const AdvertisedService &) = default;
};

// Advertises one service on the local network. Handlers run on the main thread, never from inside
// the call that caused them and never after withdraw() or destruction, so a handler may safely
// destroy the advertiser.
class ServiceAdvertiser {
public:
    // The name actually registered, which differs from the one asked for after a clash. It may
    // come again later, with another name, when the network forces a rename.
    using RegisteredHandler = std::function<void(const QString &registeredName)>;
    // The service is not (or no longer) advertised; the description is the system's own.
    using FailedHandler = std::function<void(const QString &description)>;

    ServiceAdvertiser() = default;
    ServiceAdvertiser(const ServiceAdvertiser &) = delete;
    ServiceAdvertiser &operator=(const ServiceAdvertiser &) = delete;
    virtual ~ServiceAdvertiser() = default;

    // Empty handlers remove the current ones.
    virtual void setRegisteredHandler(RegisteredHandler handler) = 0;
    virtual void setFailedHandler(FailedHandler handler) = 0;

    // Replaces whatever was advertised before.
    virtual void advertise(const AdvertisedService &service) = 0;
    virtual void withdraw() = 0;
};

} // namespace tarnwick
