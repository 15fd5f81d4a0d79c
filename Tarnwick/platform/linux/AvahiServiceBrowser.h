// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/AvahiQtPoll.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

namespace tarnwick {

// One service instance as resolved on one interface and address family: a service seen on
// several is reported once for each.
struct DiscoveredService {
    QString name;
    QString type;
    QString domain;
    QString hostName;
    QHostAddress address; // an IPv6 link-local address carries its interface as scope
    quint16 port = 0;
    QList<std::pair<QString, QString>> txtRecord;

    // The value of the first TXT pair with this key, or a null string.
    [[nodiscard]] QString txtValue(const QString &key) const;
};

// Browses the Avahi daemon on the system bus for services of one type and resolves each one.
// Handlers run on the main thread, never from inside the call that caused them and never after
// stop() or destruction, so a handler may safely destroy the browser.
class AvahiServiceBrowser final {
public:
    using FoundHandler = std::function<void(const DiscoveredService &service)>;
    using RemovedHandler = std::function<void(const QString &name)>;
    // Every service known so far has been reported; later ones still will be.
    using AllForNowHandler = std::function<void()>;
    // Browsing stopped; the description is the daemon's own.
    using FailedHandler = std::function<void(const QString &description)>;

    AvahiServiceBrowser() = default;
    AvahiServiceBrowser(const AvahiServiceBrowser &) = delete;
    AvahiServiceBrowser &operator=(const AvahiServiceBrowser &) = delete;
    ~AvahiServiceBrowser();

    void setFoundHandler(FoundHandler handler) { m_foundHandler = std::move(handler); }
    void setRemovedHandler(RemovedHandler handler) { m_removedHandler = std::move(handler); }
    void setAllForNowHandler(AllForNowHandler handler) { m_allForNowHandler = std::move(handler); }
    void setFailedHandler(FailedHandler handler) { m_failedHandler = std::move(handler); }

    // Replaces any browse in progress. Without a running daemon this fails rather than waits.
    void browse(const QString &type);
    void stop();

private:
    static void clientChanged(AvahiClient *client, AvahiClientState state, void *userdata);
    static void browserChanged(::AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                               AvahiLookupResultFlags flags, void *userdata);
    static void resolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiResolverEvent event, const char *name, const char *type, const char *domain,
                         const char *hostName, const AvahiAddress *address, uint16_t port, AvahiStringList *txt,
                         AvahiLookupResultFlags flags, void *userdata);

    void startBrowsing(AvahiClient *client);
    void reportAllForNowOnceSettled();
    void report(std::function<void()> delivery);
    void reportFailure(int avahiError);
    void release();

    AvahiQtPoll m_poll;
    AvahiClient *m_client = nullptr;
    ::AvahiServiceBrowser *m_browser = nullptr;
    QSet<AvahiServiceResolver *> m_resolvers;
    QString m_type;
    // The daemon has said all for now; the report waits for the resolves still running.
    bool m_browserSettled = false;
    bool m_reportedAllForNow = false;
    // Counts browse() and stop() calls, so reports queued for an earlier one do nothing.
    quint64 m_attempt = 0;
    FoundHandler m_foundHandler;
    RemovedHandler m_removedHandler;
    AllForNowHandler m_allForNowHandler;
    FailedHandler m_failedHandler;
    // Context of queued reports: destroyed with the browser, which drops whatever is still queued.
    QObject m_context;
};

} // namespace tarnwick
