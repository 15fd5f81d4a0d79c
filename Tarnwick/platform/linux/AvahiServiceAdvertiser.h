// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/AvahiEntryGroup.h"
#include "Tarnwick/platform/linux/AvahiServerWatch.h"
#include "Tarnwick/transport/ServiceAdvertiser.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <memory>
#include <optional>

namespace tarnwick {

// Advertises through the Avahi daemon's D-Bus interface on the system bus, never waiting for it:
// a daemon that does not answer holds up the advertisement, not the main loop. A name already
// taken, on this daemon or on the network, gives way to Avahi's alternative name, and that is the
// name reported. When the daemon is missing or goes away, the failure is reported and the service
// registered again once a daemon is back.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    AvahiServiceAdvertiser();
    ~AvahiServiceAdvertiser() override;

    void setRegisteredHandler(RegisteredHandler handler) override { m_registeredHandler = std::move(handler); }
    void setFailedHandler(FailedHandler handler) override { m_failedHandler = std::move(handler); }

    void advertise(const AdvertisedService &service) override;
    void withdraw() override;

private:
    // Where the advertisement stands; what the daemon says is acted on only where it fits.
    enum class Stage {
        idle,             // nothing to advertise
        waitingForDaemon, // none on the bus
        askingState,      // the server's state asked
        waitingForServer, // the server is not running: registering the host, or failed
        creatingGroup,    // EntryGroupNew sent
        adding,           // AddService sent
        committing,       // committed; waiting for the group to be established
        established,
        failed, // until the daemon comes again or its server starts over
    };

    void askServerState();
    void serverStateChanged(avahiServer::State state, const QString &errorName);
    void useServerState(avahiServer::State state, const QString &errorName);
    void daemonPresenceChanged(bool present);
    void createGroup();
    void addService();
    void commit();
    void groupStateChanged(AvahiEntryGroup::State state, const QString &errorName);
    void takeAlternativeName();
    void callFailed(const QDBusMessage &error);
    void reportRegistered();
    void reportFailure(int avahiError);

    QDBusConnection m_bus;
    Stage m_stage = Stage::idle;
    std::optional<AdvertisedService> m_service;
    // The name being registered, in UTF-8; changes with every clash.
    QByteArray m_name;
    std::unique_ptr<AvahiEntryGroup> m_group;
    // Counts advertise() and withdraw() calls, so reports queued for an earlier one do nothing.
    quint64 m_attempt = 0;
    // Counts every new start, so that the daemon's answers to the calls of an earlier one, or of
    // an earlier daemon, do nothing.
    quint64 m_generation = 0;
    RegisteredHandler m_registeredHandler;
    FailedHandler m_failedHandler;
    // Context of calls in flight and queued reports: destroyed with the advertiser, which drops them.
    QObject m_context;
    AvahiServerWatch m_server;
};

} // namespace tarnwick
