// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/AvahiDBusErrors.h"
#include "Tarnwick/platform/linux/AvahiLog.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <QDBusArgument>
#include <QDBusObjectPath>

using namespace Qt::StringLiterals;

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

QList<QByteArray> txtStrings(const QList<std::pair<QString, QString>> &pairs)
{
    QList<QByteArray> strings;
    strings.reserve(pairs.size());
    // The daemon puts each string it reads in front of the ones before: last first keeps the order.
    for (const auto &[key, value] : pairs)
        strings.prepend(key.toUtf8() + '=' + value.toUtf8());
    return strings;
}

bool isError(const QDBusMessage &answer)
{
    return answer.type() == QDBusMessage::ErrorMessage;
}

} // namespace

AvahiServiceAdvertiser::AvahiServiceAdvertiser()
    : m_bus(QDBusConnection::systemBus()),
      m_server(
          m_bus, [this](bool present) { daemonPresenceChanged(present); },
          [this](avahiServer::State state, const QString &errorName) { serverStateChanged(state, errorName); })
{
}

AvahiServiceAdvertiser::~AvahiServiceAdvertiser()
{
    withdraw();
}

void AvahiServiceAdvertiser::advertise(const AdvertisedService &service)
{
    withdraw();
    qCDebug(lcAvahi, "Advertising \"%s\" as %s on port %u", qUtf8Printable(service.name), qUtf8Printable(service.type),
            service.port);
    m_service = service;
    m_name = serviceLabel(service.name);
    askServerState();
}

void AvahiServiceAdvertiser::withdraw()
{
    ++m_attempt;
    ++m_generation;
    if (m_service)
        qCDebug(lcAvahi, "The advertisement of \"%s\" is withdrawn", m_name.constData());
    m_service.reset();
    m_group.reset();
    m_stage = Stage::idle;
}

void AvahiServiceAdvertiser::askServerState()
{
    ++m_generation;
    m_stage = Stage::askingState;
    callAsync(m_bus, avahiServer::call(u"GetState"_s), m_context,
              [this, generation = m_generation](const QDBusMessage &answer) {
                  if (generation != m_generation)
                      return;
                  if (isError(answer)) {
                      callFailed(answer);
                      return;
                  }
                  useServerState(avahiServer::State(answer.arguments().value(0).toInt()), QString());
              });
}

void AvahiServiceAdvertiser::serverStateChanged(avahiServer::State state, const QString &errorName)
{
    // Changes from before the answer to GetState are in that answer already.
    if (m_stage == Stage::idle || m_stage == Stage::waitingForDaemon || m_stage == Stage::askingState)
        return;
    useServerState(state, errorName);
}

void AvahiServiceAdvertiser::useServerState(avahiServer::State state, const QString &errorName)
{
    switch (state) {
    case avahiServer::running:
        if (m_stage == Stage::askingState || m_stage == Stage::waitingForServer) {
            if (m_group)
                addService();
            else
                createGroup();
        }
        return;
    case avahiServer::registering:
    case avahiServer::collision:
    case avahiServer::failure:
    case avahiServer::invalid:
        // The daemon is renaming the host, or cannot serve at all: the service is added again
        // once it runs.
        qCDebug(lcAvahi, "The Avahi server is in state %d: the service waits for it to run", int(state));
        ++m_generation;
        if (m_group)
            m_group->reset();
        m_stage = Stage::waitingForServer;
        if (state == avahiServer::failure)
            reportFailure(errorName.isEmpty() ? AVAHI_ERR_FAILURE : avahiErrorNumber(errorName));
        return;
    }
}

void AvahiServiceAdvertiser::daemonPresenceChanged(bool present)
{
    if (!m_service)
        return;
    qCDebug(lcAvahi, "The Avahi daemon %s the system bus", present ? "is back on" : "left");
    // Whatever the daemon held went with it.
    m_group.reset();
    if (present) {
        askServerState();
        return;
    }
    ++m_generation;
    m_stage = Stage::waitingForDaemon;
    reportFailure(AVAHI_ERR_NO_DAEMON);
}

void AvahiServiceAdvertiser::createGroup()
{
    m_stage = Stage::creatingGroup;
    callAsync(m_bus, avahiServer::call(u"EntryGroupNew"_s), m_context,
              [this, generation = m_generation](const QDBusMessage &answer) {
                  if (isError(answer)) {
                      if (generation == m_generation)
                          callFailed(answer);
                      return;
                  }
                  const auto path = qdbus_cast<QDBusObjectPath>(answer.arguments().value(0));
                  if (generation != m_generation) {
                      // Made for a start given up meanwhile: leave nothing behind on the daemon.
                      AvahiEntryGroup::free(m_bus, answer.service(), path);
                      return;
                  }
                  m_group = std::make_unique<AvahiEntryGroup>(
                      m_bus, answer.service(), path,
                      [this](AvahiEntryGroup::State groupState, const QString &errorName) {
                          groupStateChanged(groupState, errorName);
                      });
                  addService();
              });
}

void AvahiServiceAdvertiser::addService()
{
    m_stage = Stage::adding;
    m_group->addService(m_name, m_service->type, m_service->port, txtStrings(m_service->txtRecord),
                        [this, generation = m_generation](const QDBusMessage &answer) {
                            if (generation != m_generation)
                                return;
                            if (!isError(answer)) {
                                commit();
                                return;
                            }
                            // A name this daemon has registered already is refused here at once,
                            // with no collision state.
                            if (avahiErrorNumber(answer.errorName()) == AVAHI_ERR_COLLISION) {
                                takeAlternativeName();
                                addService();
                                return;
                            }
                            callFailed(answer);
                        });
}

void AvahiServiceAdvertiser::commit()
{
    m_stage = Stage::committing;
    m_group->commit([this, generation = m_generation](const QDBusMessage &answer) {
        if (generation == m_generation && isError(answer))
            callFailed(answer);
    });
}

void AvahiServiceAdvertiser::groupStateChanged(AvahiEntryGroup::State state, const QString &errorName)
{
    if (m_stage != Stage::committing && m_stage != Stage::established)
        return;
    switch (state) {
    case AvahiEntryGroup::established:
        if (m_stage == Stage::committing) {
            m_stage = Stage::established;
            reportRegistered();
        }
        return;
    case AvahiEntryGroup::collision:
        // Another host on the network has the name.
        ++m_generation;
        takeAlternativeName();
        m_group->reset();
        addService();
        return;
    case AvahiEntryGroup::failure:
        ++m_generation;
        m_stage = Stage::failed;
        reportFailure(avahiErrorNumber(errorName));
        return;
    case AvahiEntryGroup::uncommitted:
    case AvahiEntryGroup::registering: return;
    }
}

void AvahiServiceAdvertiser::takeAlternativeName()
{
    char *alternative = avahi_alternative_service_name(m_name.constData());
    qCDebug(lcAvahi, "\"%s\" is taken: \"%s\" instead", m_name.constData(), alternative);
    m_name = alternative;
    avahi_free(alternative);
}

void AvahiServiceAdvertiser::callFailed(const QDBusMessage &error)
{
    const int number = avahiErrorNumber(error.errorName());
    qCDebug(lcAvahi, "The Avahi daemon answered %s: %s", qUtf8Printable(error.errorName()),
            qUtf8Printable(error.errorMessage()));
    reportFailure(number);
    ++m_generation;
    switch (number) {
    case AVAHI_ERR_NO_DAEMON:
        // The daemon's arrival starts again.
        m_group.reset();
        m_stage = Stage::waitingForDaemon;
        return;
    case AVAHI_ERR_TIMEOUT:
        // A daemon that stopped answering may answer again; nothing else would say so.
        m_group.reset();
        askServerState();
        return;
    default: m_stage = Stage::failed; return;
    }
}

void AvahiServiceAdvertiser::reportRegistered()
{
    qCDebug(lcAvahi, "Registered as \"%s\"", m_name.constData());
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
    qCDebug(lcAvahi, "Not advertised: %s", qUtf8Printable(avahiErrorDescription(avahiError)));
    QMetaObject::invokeMethod(
        &m_context,
        [this, attempt = m_attempt, description = avahiErrorDescription(avahiError)] {
            if (const FailedHandler handler = m_failedHandler; attempt == m_attempt && handler)
                handler(description);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick
