#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

namespace tarnwick {

namespace {

// A DNS-SD instance name is one DNS label of at most 63 bytes; a longer one is cut at a character
// boundary rather than refused.
QByteArray serviceLabel(const QString &name)
{
    constexpr qsizetype maximumLabelLength = 63;
    QByteArray label = name.toUtf8();
    if (label.size() > maximumLabelLength) {
        qsizetype end = maximumLabelLength;
        while (end > 0 && (static_cast<unsigned char>(label.at(end)) & 0xC0) == 0x80)
            --end;
        label.truncate(end);
    }
    return label;
}

AvahiStringList *txtList(const QList<std::pair<QString, QString>> &pairs)
{
    AvahiStringList *list = nullptr;
    for (const auto &[key, value] : pairs)
        list = avahi_string_list_add_pair(list, key.toUtf8().constData(), value.toUtf8().constData());
    // Each addition goes in front.
    return avahi_string_list_reverse(list);
}

} // namespace

AvahiServiceAdvertiser::~AvahiServiceAdvertiser()
{
    release();
}

void AvahiServiceAdvertiser::advertise(const AdvertisedService &service)
{
    withdraw();
    m_service = service;
    m_name = serviceLabel(service.name);
    connectToDaemon();
}

void AvahiServiceAdvertiser::withdraw()
{
    ++m_attempt;
    m_service.reset();
    release();
}

void AvahiServiceAdvertiser::release()
{
    // Freeing the group withdraws the service; the client would free it too, but say so plainly.
    if (m_group != nullptr)
        avahi_entry_group_free(m_group);
    m_group = nullptr;
    if (m_client != nullptr)
        avahi_client_free(m_client);
    m_client = nullptr;
}

void AvahiServiceAdvertiser::connectToDaemon()
{
    int error = 0;
    // Without the daemon the client waits for one to appear rather than fail.
    AvahiClient *client = avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, clientChanged, this, &error);
    if (client == nullptr) {
        reportFailure(error);
        return;
    }
    // The state callback has run already, from inside avahi_client_new, with this client.
    m_client = client;
}

void AvahiServiceAdvertiser::clientChanged(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *self = static_cast<AvahiServiceAdvertiser *>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        if (self->m_group == nullptr || avahi_entry_group_is_empty(self->m_group) != 0)
            self->addService(client);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is renaming the host; the service is added again once it runs.
        if (self->m_group != nullptr)
            avahi_entry_group_reset(self->m_group);
        break;
    case AVAHI_CLIENT_CONNECTING: self->reportFailure(AVAHI_ERR_NO_DAEMON); break;
    case AVAHI_CLIENT_FAILURE:
        if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED)
            self->reconnectLater();
        else
            self->reportFailure(avahi_client_errno(client));
        break;
    }
}

void AvahiServiceAdvertiser::addService(AvahiClient *client)
{
    if (m_group == nullptr) {
        m_group = avahi_entry_group_new(client, groupChanged, this);
        if (m_group == nullptr) {
            reportFailure(avahi_client_errno(client));
            return;
        }
    }
    AvahiStringList *txt = txtList(m_service->txtRecord);
    int error = 0;
    // A name this daemon has registered already is refused here at once, with no collision state.
    while ((error = avahi_entry_group_add_service_strlst(
                m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), m_name.constData(),
                m_service->type.toUtf8().constData(), nullptr, nullptr, m_service->port, txt)) == AVAHI_ERR_COLLISION)
        takeAlternativeName();
    avahi_string_list_free(txt);
    if (error == AVAHI_OK)
        error = avahi_entry_group_commit(m_group);
    if (error != AVAHI_OK)
        reportFailure(error);
}

void AvahiServiceAdvertiser::groupChanged(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
{
    auto *self = static_cast<AvahiServiceAdvertiser *>(userdata);
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED: self->reportRegistered(); break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        // Another host on the network has the name.
        self->takeAlternativeName();
        avahi_entry_group_reset(group);
        self->addService(avahi_entry_group_get_client(group));
        break;
    case AVAHI_ENTRY_GROUP_FAILURE: self->reportFailure(avahi_client_errno(avahi_entry_group_get_client(group))); break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING: break;
    }
}

void AvahiServiceAdvertiser::takeAlternativeName()
{
    char *alternative = avahi_alternative_service_name(m_name.constData());
    m_name = alternative;
    avahi_free(alternative);
}

void AvahiServiceAdvertiser::reconnectLater()
{
    // The client cannot be freed inside its own callback.
    QMetaObject::invokeMethod(
        &m_context,
        [this, attempt = m_attempt] {
            if (attempt != m_attempt)
                return;
            release();
            connectToDaemon();
        },
        Qt::QueuedConnection);
}

void AvahiServiceAdvertiser::reportRegistered()
{
    QMetaObject::invokeMethod(
        &m_context,
        [this, attempt = m_attempt, name = QString::fromUtf8(m_name)] {
            // A copy, since the handler may destroy the advertiser and with it the original.
            if (const RegisteredHandler handler = m_registeredHandler; attempt == m_attempt && handler)
                handler(name);
        },
        Qt::QueuedConnection);
}

void AvahiServiceAdvertiser::reportFailure(int avahiError)
{
    QMetaObject::invokeMethod(
        &m_context,
        [this, attempt = m_attempt, description = QString::fromUtf8(avahi_strerror(avahiError))] {
            if (const FailedHandler handler = m_failedHandler; attempt == m_attempt && handler)
                handler(description);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
