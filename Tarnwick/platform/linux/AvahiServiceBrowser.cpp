// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceBrowser.h"

#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <QtEndian>

#include <algorithm>

#include <net/if.h>

namespace tarnwick {

namespace {

QHostAddress hostAddress(const AvahiAddress &address, AvahiIfIndex interface)
{
    if (address.proto == AVAHI_PROTO_INET)
        return QHostAddress(qFromBigEndian(address.data.ipv4.address));
    QHostAddress ipv6(address.data.ipv6.address);
    // A link-local address means nothing without the interface it was seen on.
    if (ipv6.isLinkLocal()) {
        char interfaceName[IF_NAMESIZE] = {};
        if (if_indextoname(static_cast<unsigned>(interface), interfaceName) != nullptr)
            ipv6.setScopeId(QString::fromUtf8(interfaceName));
    }
    return ipv6;
}

QList<std::pair<QString, QString>> txtPairs(AvahiStringList *txt)
{
    QList<std::pair<QString, QString>> pairs;
    for (AvahiStringList *entry = txt; entry != nullptr; entry = avahi_string_list_get_next(entry)) {
        char *key = nullptr;
        char *value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(entry, &key, &value, &size) != AVAHI_OK)
            continue;
        pairs.append(
            {QString::fromUtf8(key), value != nullptr ? QString::fromUtf8(value, qsizetype(size)) : QString()});
        avahi_free(key);
        avahi_free(value);
    }
    // Avahi keeps the strings last first.
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace

QString DiscoveredService::txtValue(const QString &key) const
{
    for (const auto &[pairKey, value] : txtRecord) {
        if (pairKey == key)
            return value;
    }
    return {};
}

AvahiServiceBrowser::~AvahiServiceBrowser()
{
    release();
}

void AvahiServiceBrowser::browse(const QString &type)
{
    stop();
    m_type = type;
    int error = 0;
    // Created in the running state, or not at all: the callback has run already when it returns.
    m_client = avahi_client_new(m_poll.api(), AvahiClientFlags(0), clientChanged, this, &error);
    if (m_client == nullptr)
        reportFailure(error);
}

void AvahiServiceBrowser::stop()
{
    ++m_attempt;
    release();
    m_browserSettled = false;
    m_reportedAllForNow = false;
}

void AvahiServiceBrowser::release()
{
    for (AvahiServiceResolver *resolver : std::as_const(m_resolvers))
        avahi_service_resolver_free(resolver);
    m_resolvers.clear();
    if (m_browser != nullptr)
        avahi_service_browser_free(m_browser);
    m_browser = nullptr;
    if (m_client != nullptr)
        avahi_client_free(m_client);
    m_client = nullptr;
}

void AvahiServiceBrowser::clientChanged(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *self = static_cast<AvahiServiceBrowser *>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        if (self->m_browser == nullptr)
            self->startBrowsing(client);
        break;
    case AVAHI_CLIENT_FAILURE: self->reportFailure(avahi_client_errno(client)); break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_CONNECTING: break;
    }
}

void AvahiServiceBrowser::startBrowsing(AvahiClient *client)
{
    m_browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, m_type.toUtf8().constData(),
                                          nullptr, AvahiLookupFlags(0), browserChanged, this);
    if (m_browser == nullptr)
        reportFailure(avahi_client_errno(client));
}

void AvahiServiceBrowser::browserChanged(::AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                                         AvahiBrowserEvent event, const char *name, const char *type,
                                         const char *domain, AvahiLookupResultFlags /*flags*/, void *userdata)
{
    auto *self = static_cast<AvahiServiceBrowser *>(userdata);
    AvahiClient *client = avahi_service_browser_get_client(browser);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // The address in the family the service was seen with.
        if (AvahiServiceResolver *resolver =
                avahi_service_resolver_new(client, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                           AvahiLookupFlags(0), resolved, self))
            self->m_resolvers.insert(resolver);
        break;
    case AVAHI_BROWSER_REMOVE:
        self->report([self, name = QString::fromUtf8(name)] {
            if (const RemovedHandler handler = self->m_removedHandler)
                handler(name);
        });
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
        self->m_browserSettled = true;
        self->reportAllForNowOnceSettled();
        break;
    case AVAHI_BROWSER_FAILURE: self->reportFailure(avahi_client_errno(client)); break;
    case AVAHI_BROWSER_CACHE_EXHAUSTED: break;
    }
}

void AvahiServiceBrowser::resolved(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol /*protocol*/,
                                   AvahiResolverEvent event, const char *name, const char *type, const char *domain,
                                   const char *hostName, const AvahiAddress *address, uint16_t port,
                                   AvahiStringList *txt, AvahiLookupResultFlags /*flags*/, void *userdata)
{
    auto *self = static_cast<AvahiServiceBrowser *>(userdata);
    // A service that cannot be resolved (gone again, or silent) is left out.
    if (event == AVAHI_RESOLVER_FOUND) {
        DiscoveredService service{QString::fromUtf8(name),
                                  QString::fromUtf8(type),
                                  QString::fromUtf8(domain),
                                  QString::fromUtf8(hostName),
                                  hostAddress(*address, interface),
                                  port,
                                  txtPairs(txt)};
        self->report([self, service = std::move(service)] {
            if (const FoundHandler handler = self->m_foundHandler)
                handler(service);
        });
    }
    self->m_resolvers.remove(resolver);
    avahi_service_resolver_free(resolver);
    self->reportAllForNowOnceSettled();
}

void AvahiServiceBrowser::reportAllForNowOnceSettled()
{
    if (!m_browserSettled || !m_resolvers.isEmpty() || m_reportedAllForNow)
        return;
    m_reportedAllForNow = true;
    report([this] {
        if (const AllForNowHandler handler = m_allForNowHandler)
            handler();
    });
}

void AvahiServiceBrowser::reportFailure(int avahiError)
{
    report([this, description = QString::fromUtf8(avahi_strerror(avahiError))] {
        if (const FailedHandler handler = m_failedHandler)
            handler(description);
    });
}

void AvahiServiceBrowser::report(std::function<void()> delivery)
{
    // Handlers are copied before they run, as they may destroy the browser and the originals.
    QMetaObject::invokeMethod(
        &m_context,
        [this, attempt = m_attempt, delivery = std::move(delivery)] {
            if (attempt == m_attempt)
                delivery();
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
