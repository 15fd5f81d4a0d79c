// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/HostFinder.h"

#include <utility>

namespace tarnwick::client {

using namespace Qt::StringLiterals;

namespace {

const QString serviceType = u"_pellomark._tcp"_s;
const QString identifierKey = u"id"_s;

// A service without the key has no identifier, which no link's identifier can match.
std::optional<QString> identifierOf(const BrowsedService &service)
{
    for (const auto &[key, value] : service.txtRecord) {
        if (key == identifierKey)
            return value;
    }
    return std::nullopt;
}

} // namespace

HostFinder::~HostFinder()
{
    if (m_handler)
        m_browser.stop();
}

void HostFinder::find(const QString &hostID, FinishedHandler handler)
{
    m_hostID = hostID;
    m_handler = std::move(handler);
    m_ipv6Match.reset();
    m_deadline = m_scheduler.schedule(searchTimeout, [this] { settle(); });
    m_browser.browse(
        serviceType,
        {.found = [this](const BrowsedService &service) { handleFound(service); },
         .allForNow = [this] { settle(); },
         .failed =
             [this](const QString &description) {
                 finish(HostSearchFailure{HostSearchFailure::Kind::browsingFailed,
                                          u"Couldn’t search the local network for the host (%1)."_s.arg(description)});
             }});
}

void HostFinder::handleFound(const BrowsedService &service)
{
    if (identifierOf(service) != m_hostID)
        return;
    FoundHost host{service.name, service.address, service.port};
    // IPv4 first: an IPv6 address may be link-local, and a phone's network may route only IPv4.
    if (service.address.protocol() == QAbstractSocket::IPv4Protocol)
        finish(host);
    else if (!m_ipv6Match)
        m_ipv6Match = std::move(host);
}

void HostFinder::settle()
{
    if (m_ipv6Match) {
        finish(*m_ipv6Match);
        return;
    }
    finish(HostSearchFailure{HostSearchFailure::Kind::notFound,
                             u"No host with the pairing link’s identifier was found on the local network."_s});
}

void HostFinder::finish(const Result<FoundHost, HostSearchFailure> &result)
{
    if (!m_handler)
        return;
    m_browser.stop();
    m_deadline.reset();
    // Moved out first: the handler may destroy this finder.
    const FinishedHandler handler = std::exchange(m_handler, nullptr);
    handler(result);
}

} // namespace tarnwick::client
