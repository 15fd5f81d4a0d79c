#pragma once

#include "Tarnwick/platform/linux/AvahiQtPoll.h"
#include "Tarnwick/transport/ServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>

#include <QByteArray>
#include <QObject>

#include <optional>

namespace tarnwick {

// Advertises through the Avahi daemon on the system bus. A name already taken, on this daemon or
// on the network, gives way to Avahi's alternative name, and that is the name reported. When the
// daemon is missing or goes away, the failure is reported and the service registered again
// once a daemon is back.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    AvahiServiceAdvertiser() = default;
    ~AvahiServiceAdvertiser() override;

    void setRegisteredHandler(RegisteredHandler handler) override { m_registeredHandler = std::move(handler); }
    void setFailedHandler(FailedHandler handler) override { m_failedHandler = std::move(handler); }

    void advertise(const AdvertisedService &service) override;
    void withdraw() override;

private:
    static void clientChanged(AvahiClient *client, AvahiClientState state, void *userdata);
    static void groupChanged(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata);

    void connectToDaemon();
    void addService(AvahiClient *client);
    void takeAlternativeName();
    void reconnectLater();
    void reportRegistered();
    void reportFailure(int avahiError);
    void release();

    AvahiQtPoll m_poll;
    AvahiClient *m_client = nullptr;
    AvahiEntryGroup *m_group = nullptr;
    std::optional<AdvertisedService> m_service;
    // The name being registered, in UTF-8; changes with every clash.
    QByteArray m_name;
    // Counts advertise() and withdraw() calls, so work queued for an earlier one does nothing.
    quint64 m_attempt = 0;
    RegisteredHandler m_registeredHandler;
    FailedHandler m_failedHandler;
    // Context of queued work: destroyed with the advertiser, which drops whatever is still queued.
    QObject m_context;
};

} // namespace tarnwick
