// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/SharingListener.h"

#include "Tarnwick/host/HostLog.h"
#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/pairing/PairingCode.h"

#include <QPointer>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString serviceType = u"_pellomark._tcp"_s;

// The first display whose identifier is the main display's, else the first listed.
std::optional<CaptureDisplay> chooseDisplay(const QList<CaptureDisplay> &displays, const DisplayID &mainDisplay)
{
    for (const CaptureDisplay &display : displays) {
        if (display.displayID == mainDisplay)
            return display;
    }
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first();
}

} // namespace

SharingListener::SharingListener(Services services, QString hostID, std::function<QString()> serviceName,
                                 QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_hostID(std::move(hostID)),
      m_serviceName(std::move(serviceName)), m_generation(QUuid::createUuid())
{
}

SharingListener::~SharingListener() = default;

void SharingListener::start()
{
    m_generation = QUuid::createUuid();
    // A desktop that asks the person first is waited for like the keyring: stopping meanwhile
    // ends the attempt at once, however long the question stays open.
    m_waiting = true;
    m_services.screenCapture.beginSharing(
        [self = QPointer<SharingListener>(this), generation = m_generation](std::optional<QString> failure) {
            if (!self || self->m_generation != generation)
                return; // stopped meanwhile; stop() has ended the attempt
            self->m_waiting = false;
            if (failure) {
                self->failStart(hostStatus::screenAccessFailed + *failure);
                return;
            }
            // The display listing is the start's one wait: the person may stop sharing meanwhile.
            QMetaObject::invokeMethod(
                self, [self, generation] { self->continueStart(generation); }, Qt::QueuedConnection);
        });
}

void SharingListener::continueStart(const QUuid &generation)
{
    const Result<QList<CaptureDisplay>, QString> displays = m_services.screenCapture.shareableDisplays();
    if (m_generation != generation) {
        onAbandoned();
        return;
    }
    if (!displays) {
        failStart(hostStatus::screenAccessFailed + displays.failure());
        return;
    }
    const std::optional<CaptureDisplay> display = chooseDisplay(displays.value(), m_services.events.mainDisplayID());
    if (!display) {
        failStart(hostStatus::noDisplay);
        return;
    }
    qCDebug(lcHost, "Sharing the display %s (%dx%d at %d,%d), one of %lld", qUtf8Printable(display->displayID),
            display->width(), display->height(), display->frame.x(), display->frame.y(),
            qlonglong(displays.value().size()));
    m_display = display;
    loadPairingCode();
}

void SharingListener::loadPairingCode()
{
    m_waiting = true;
    m_keychainCall = PairingStore::load<QString>(
        m_services.secureStore, PairingStore::hostCodeAccount,
        {.waitingForUnlock = [this] { onWaitingForUnlock(); },
         .done = [this](const Result<std::optional<QString>, PairingLoadFailure> &stored) { usePairingCode(stored); }});
}

void SharingListener::usePairingCode(const Result<std::optional<QString>, PairingLoadFailure> &stored)
{
    if (!stored) {
        m_waiting = false;
        failStart(hostStatus::screenAccessFailed + describe(stored.failure()));
        return;
    }
    if (const std::optional<QString> &code = stored.value(); code && isValidPairingCode(*code)) {
        qCDebug(lcHost, "Sharing with the saved pairing code");
        onPairingCode(*code);
        whenNamesKnown(*code);
        return;
    }
    qCDebug(lcHost, "%s: a new pairing code is made",
            stored.value() ? "The saved code is no valid code" : "No saved code");
    saveNewPairingCode();
}

void SharingListener::saveNewPairingCode()
{
    const QString code = generatePairingCode();
    // Shared even when it cannot be saved, so the person sees the code the failure is about.
    onPairingCode(code);
    m_keychainCall = PairingStore::save(m_services.secureStore, code, PairingStore::hostCodeAccount,
                                        {.waitingForUnlock = [this] { onWaitingForUnlock(); },
                                         .done =
                                             [this, code](const PairingStore::SaveAnswer &failure) {
                                                 if (failure) {
                                                     m_waiting = false;
                                                     failStart(hostStatus::screenAccessFailed + describe(*failure));
                                                     return;
                                                 }
                                                 whenNamesKnown(code);
                                             }});
}

void SharingListener::whenNamesKnown(const QString &pairingCode)
{
    // The advertised name is read when the listener is made: never a fallback taken in the
    // instant after launch.
    m_services.system.whenNamesKnown([self = QPointer<SharingListener>(this), generation = m_generation, pairingCode] {
        if (!self || self->m_generation != generation)
            return; // stopped meanwhile; stop() has ended the attempt
        self->m_waiting = false;
        self->startListener(pairingCode);
    });
}

void SharingListener::startListener(const QString &pairingCode)
{
    const AdvertisedService service{.name = m_serviceName(), .type = serviceType, .txtRecord = {{u"id"_s, m_hostID}}};
    m_listener = m_services.makeListener(makeTLSParameters(pairingCode), service);

    const QPointer<SharingListener> self(this);
    const QUuid generation = m_generation;
    m_listener->setServiceRegistrationHandler([self, generation](const QString &registeredName) {
        if (self && self->m_generation == generation)
            self->onServiceRegistered(registeredName);
    });
    m_listener->setStateHandler([self, generation](const ListenerState &state) {
        if (self)
            self->handleListenerState(generation, state);
    });
    m_listener->setNewConnectionHandler([self, generation](std::unique_ptr<NetworkConnection> connection) {
        if (self && self->m_generation == generation)
            self->onConnection(std::move(connection));
        else
            connection->cancel();
    });
    m_listener->setServiceFailureHandler([self, generation](const QString &description) {
        if (self && self->m_generation == generation)
            self->onServiceFailed(description);
    });
    qCDebug(lcHost, "The listener starts for the service \"%s\"", qUtf8Printable(service.name));
    m_listener->start();
    onListening();
}

void SharingListener::handleListenerState(const QUuid &generation, const ListenerState &state)
{
    if (generation != m_generation)
        return;
    switch (state.kind) {
    case ListenerState::Kind::ready: onReady(); return;
    case ListenerState::Kind::failed: onFailed(state.error ? state.error->description : QString()); return;
    case ListenerState::Kind::setup:
    case ListenerState::Kind::waiting:
    case ListenerState::Kind::cancelled: return;
    }
}

void SharingListener::failStart(const QString &status)
{
    // Nothing shares what the desktop granted for this attempt.
    m_services.screenCapture.endSharing();
    onStartFailed(status);
}

void SharingListener::stop()
{
    m_generation = QUuid::createUuid(); // every callback of the old listener is stale from here
    m_keychainCall.reset();
    m_services.screenCapture.endSharing();
    if (std::exchange(m_waiting, false)) {
        qCDebug(lcHost, "The attempt stops while it waits on the desktop, the keyring or the desktop's names");
        // A keyring may take a minute to give up; the person need not wait for it to start again.
        onAbandoned();
    }
    if (!m_listener)
        return;
    m_listener->setServiceRegistrationHandler({});
    m_listener->setStateHandler({});
    m_listener->setNewConnectionHandler({});
    m_listener->setServiceFailureHandler({});
    m_listener->cancel();
    m_listener.reset();
}

} // namespace tarnwick
