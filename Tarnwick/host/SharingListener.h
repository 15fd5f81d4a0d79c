// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/host/ListenerFactory.h"
#include "Tarnwick/host/SystemInformation.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/pairing/SecureStore.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One attempt at sharing after the permission check: the display chosen, the pairing code loaded
// or made and saved, and the listener with its DNS-SD advertisement. Each attempt has a
// generation of its own; what an earlier attempt's listener still reports is dropped, and a
// connection it still brings is cancelled. The desktop's grant, the keyring and the desktop's
// names are waited for without holding up the main loop; stopping during such a wait cancels it. Every callback runs
// on the main thread, only for the current attempt.
class SharingListener final : public QObject {
public:
    struct Services {
        ScreenCaptureService &screenCapture;
        EventServices &events;
        SecureStore &secureStore;
        SystemInformation &system;
        ListenerFactory makeListener;
    };

    // `serviceName` is asked when the listener is made; `hostID` goes into the TXT record.
    SharingListener(Services services, QString hostID, std::function<QString()> serviceName, QObject *parent = nullptr);
    ~SharingListener() override;

    // The attempt was stopped before it listened: it just ends. Heard from inside stop() when the
    // attempt was waiting on the desktop, the keyring or the names, later when it was listing
    // the displays.
    std::function<void()> onAbandoned;
    // The keyring waits for the person to unlock it.
    std::function<void()> onWaitingForUnlock;
    // The attempt ended before listening, with the status sentence that says why.
    std::function<void(const QString &status)> onStartFailed;
    // The pairing code the attempt shares with, whether stored or newly made.
    std::function<void(const QString &code)> onPairingCode;
    // The listener has started; it is not ready yet.
    std::function<void()> onListening;
    std::function<void()> onReady;
    // The listener failed after it started, with the network's own description.
    std::function<void(const QString &description)> onFailed;
    std::function<void(const QString &registeredName)> onServiceRegistered;
    // The DNS-SD advertisement failed or was lost, with Avahi's description; the listener serves on.
    std::function<void(const QString &description)> onServiceFailed;
    // A connection that arrived for this attempt, not yet started.
    std::function<void(std::unique_ptr<NetworkConnection>)> onConnection;

    // Begins a new attempt; the display listing is answered from the main loop.
    void start();
    // Ends the current attempt, whatever it is doing, and makes every callback of it stale.
    void stop();

    // A listener exists, ready or not.
    [[nodiscard]] bool isListening() const { return bool(m_listener); }
    // The port of the running listener, 0 without one.
    [[nodiscard]] quint16 port() const { return m_listener ? m_listener->port() : 0; }
    [[nodiscard]] std::optional<CaptureDisplay> display() const { return m_display; }

private:
    void continueStart(const QUuid &generation);
    void loadPairingCode();
    void usePairingCode(const Result<std::optional<QString>, PairingLoadFailure> &stored);
    void saveNewPairingCode();
    void whenNamesKnown(const QString &pairingCode);
    void startListener(const QString &pairingCode);
    void handleListenerState(const QUuid &generation, const ListenerState &state);
    void failStart(const QString &status);

    Services m_services;
    QString m_hostID;
    std::function<QString()> m_serviceName;
    std::unique_ptr<NetworkListener> m_listener;
    std::optional<CaptureDisplay> m_display;
    QUuid m_generation;
    // The keyring call the attempt waits on; destroying it cancels the call.
    std::unique_ptr<KeychainCall> m_keychainCall;
    // Set while the attempt waits on the desktop, the keyring or the names.
    bool m_waiting = false;
};

} // namespace tarnwick
