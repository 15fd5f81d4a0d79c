// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/common/Clock.h"
#include "Tarnwick/common/TaskScheduler.h"
#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/host/HostSession.h"
#include "Tarnwick/host/HostWindowControlling.h"
#include "Tarnwick/host/ListenerFactory.h"
#include "Tarnwick/host/PermissionMonitor.h"
#include "Tarnwick/host/RemoteInputInjector.h"
#include "Tarnwick/host/SharingListener.h"
#include "Tarnwick/host/SystemInformation.h"
#include "Tarnwick/host/TimeLimitedSecureStore.h"
#include "Tarnwick/host/Workspace.h"
#include "Tarnwick/pairing/SecureStore.h"
#include "Tarnwick/startup/HostStartupSettings.h"
#include "Tarnwick/startup/LoginItemManaging.h"
#include "Tarnwick/startup/PreferenceStore.h"
#include "Tarnwick/transport/PeerConnection.h"
#include "Tarnwick/transport/PendingHandshakes.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVersionNumber>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class MacHost;

// Everything the host reaches the desktop through. main.cpp wires the real services in; tests
// wire fakes.
struct HostServices {
    EventServices &events;
    ScreenCaptureService &screenCapture;
    SecureStore &secureStore;
    PreferenceStore &preferences;
    LoginItemManaging &loginItem;
    SystemInformation &system;
    Workspace &workspace;
    TaskScheduler &scheduler;
    const Clock &clock;
    ListenerFactory makeListener;
    // Makes the one host window, the first time it is needed; the host outlives it.
    std::function<std::unique_ptr<HostWindowControlling>(MacHost &host, PreferenceStore &preferences)>
        makeWindowController;
};

// The name under which the desktop lists the permission to post input events.
[[nodiscard]] QString controlPermissionName(const QVersionNumber &systemVersion);

// The one controller of the host: everything the menu and the window show about sharing, and
// the operations they call. It starts and stops sharing, keeps one phone's session at a time,
// and handles the launch and the quit; the attempt's listener, the session and the permission
// reads are objects of their own that report to it. Lives on the main thread.
class MacHost final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY isSharingChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY pairingCodeChanged)
    Q_PROPERTY(QString pairingServiceName READ pairingServiceNameText NOTIFY pairingServiceNameChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool screenPermission READ screenPermission NOTIFY screenPermissionChanged)
    Q_PROPERTY(bool inputPermission READ inputPermission NOTIFY inputPermissionChanged)
    Q_PROPERTY(qint64 receivedInputCount READ receivedInputCount NOTIFY receivedInputCountChanged)
    Q_PROPERTY(QString peerName READ peerName NOTIFY peerNameChanged)
    Q_PROPERTY(QString pairingLink READ pairingLinkText NOTIFY pairingLinkChanged)
    Q_PROPERTY(quint16 listenerPort READ listenerPort NOTIFY listenerPortChanged)
    Q_PROPERTY(QString networkHostName READ networkHostName NOTIFY networkHostNameChanged)
    Q_PROPERTY(QString hostID READ hostID CONSTANT)
    Q_PROPERTY(tarnwick::HostStartupSettings *startup READ startupSettings CONSTANT)
    Q_PROPERTY(QString controlPermissionName READ currentControlPermissionName CONSTANT)

public:
    static constexpr std::chrono::milliseconds healthCheckInterval{1000};
    static constexpr std::chrono::milliseconds permissionCheckInterval = PermissionMonitor::checkInterval;
    static constexpr std::chrono::milliseconds acknowledgementTimeout = HostSession::acknowledgementTimeout;
    // How long a keyring call may go unanswered, an unlock prompt included, before it counts as
    // no keyring at all.
    static constexpr std::chrono::milliseconds keyringTimeout{60'000};

    explicit MacHost(HostServices services, QObject *parent = nullptr);
    ~MacHost() override;

    [[nodiscard]] HostStartupSettings &startup() { return *m_startup; }

    [[nodiscard]] bool isSharing() const { return m_isSharing; }
    [[nodiscard]] bool isStarting() const { return m_isStarting; }
    [[nodiscard]] bool isConnected() const { return m_isConnected; }
    [[nodiscard]] QString pairingCode() const { return m_pairingCode; }
    [[nodiscard]] std::optional<QString> pairingServiceName() const { return m_pairingServiceName; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool screenPermission() const { return m_permissions->screenPermission(); }
    [[nodiscard]] bool inputPermission() const { return m_permissions->inputPermission(); }
    [[nodiscard]] qint64 receivedInputCount() const { return m_receivedInputCount; }
    [[nodiscard]] QString peerName() const { return m_peerName; }
    [[nodiscard]] QString hostID() const { return m_hostID; }
    [[nodiscard]] std::optional<CaptureDisplay> display() const { return m_sharing->display(); }
    // The port of the running listener, 0 without one.
    [[nodiscard]] quint16 listenerPort() const;
    // The text of the pairing QR link: only while sharing, with a code and a registered name.
    [[nodiscard]] std::optional<QString> pairingLink() const;

    // The computer's name, or "My Mac", as the desktop last said.
    [[nodiscard]] QString hostDisplayName() const;
    // The name this machine answers to on the local network, for connecting by hand.
    [[nodiscard]] QString networkHostName() const;

    // `requestPermissions` is true when a person asked, false for the automatic start.
    Q_INVOKABLE void startSharing(bool requestPermissions);
    Q_INVOKABLE void stopSharing();
    Q_INVOKABLE void resetPairing();
    Q_INVOKABLE void refreshPermissions();
    Q_INVOKABLE void showMainWindow();
    // Opens the desktop's privacy settings at a pane's anchor ("Privacy_Accessibility",
    // "Privacy_ScreenCapture"), where the desktop has a link for them.
    Q_INVOKABLE void openPrivacySettings(const QString &anchor);
    // Shows the program itself in a file manager window, so the person can find it for a settings list.
    Q_INVOKABLE void revealAppInFinder();
    // The setup panel's Allow buttons: ask the desktop for the permission, then read both again.
    // Device control is asked for only while it is missing; Screen Recording is always asked.
    Q_INVOKABLE void allowDeviceControl();
    Q_INVOKABLE void allowScreenRecording();
    void sendControlStatus();

    // The application has finished launching: launch handling runs once, from the main loop,
    // however often this is reported. `launchedAsLoginItem` is true when the autostart entry
    // started the program.
    void applicationDidFinishLaunching(bool launchedAsLoginItem);
    // The application is about to quit: nothing is left advertised or connected.
    void applicationWillTerminate();
    // Run by the health timer every second while sharing.
    void checkHealth();
    // The desktop took back the grant sharing rests on (the session the person allowed ended):
    // no phone can be served now, so sharing stops with the sentence that says why, and the next
    // start asks again.
    void handleSharingGrantEnded(const QString &description);

Q_SIGNALS:
    void isSharingChanged();
    void isStartingChanged();
    void isConnectedChanged();
    void pairingCodeChanged();
    void pairingServiceNameChanged();
    void statusChanged();
    void screenPermissionChanged();
    void inputPermissionChanged();
    void receivedInputCountChanged();
    void peerNameChanged();
    void pairingLinkChanged();
    void listenerPortChanged();
    void networkHostNameChanged();

private:
    // Published fields notify on every assignment, also of an equal value: the views redraw.
    void setIsSharing(bool value);
    void setIsStarting(bool value);
    void setIsConnected(bool value);
    void setPairingCode(const QString &value);
    void setPairingServiceName(const std::optional<QString> &value);
    void setStatus(const QString &value);
    // For sentences that say what the window shows anyway; see m_unsavedSettings.
    void setStatusUnlessSettingsUnsaved(const QString &value);
    void reportUnsavedSettings(const QString &description);
    void setReceivedInputCount(qint64 value);
    void setPeerName(const QString &value);

    [[nodiscard]] HostStartupSettings *startupSettings() const { return m_startup; }
    [[nodiscard]] QString currentControlPermissionName() const;
    [[nodiscard]] QString pairingServiceNameText() const { return m_pairingServiceName.value_or(QString()); }
    [[nodiscard]] QString pairingLinkText() const { return pairingLink().value_or(QString()); }

    QString loadHostID();
    void connectSharingListener();
    void endStart(const std::optional<QString> &status);
    void startHealthTimer();
    void handleListenerReady();
    void handleListenerFailed(const QString &description);
    void handleServiceRegistered(const QString &name);
    void handleServiceFailed(const QString &description);
    [[nodiscard]] QString readySentence() const;
    void handlePairingRemoved(const std::optional<StoreError> &failure);

    void acceptConnection(std::unique_ptr<NetworkConnection> connection);
    void handleHandshakeFailed(const QString &message);
    void beginSession(std::unique_ptr<PeerConnection> peer);
    void handleInput();
    void handleSessionEnded(const QString &message);
    void handlePermissionsRefreshed(bool inputChanged);

    void handleLaunch(bool launchedAsLoginItem);
    void startAutomaticallyIfEnabled();
    void handleStartSharingAutomaticallyChanged();

    HostServices m_services;
    TimeLimitedSecureStore m_keyring;
    RemoteInputInjector m_injector;
    HostStartupSettings *m_startup;
    PermissionMonitor *m_permissions;
    // The sentence of a settings write that failed, until sharing stops. It stands in place of the
    // ready and finish-setup sentences, which the code and the steps on screen tell as well:
    // otherwise the automatic start would replace it before anyone read it. Declared before
    // m_hostID, whose loading may set it.
    std::optional<QString> m_unsavedSettings;
    QString m_hostID;
    SharingListener *m_sharing;

    bool m_isSharing = false;
    bool m_isStarting = false;
    bool m_isConnected = false;
    QString m_pairingCode;
    std::optional<QString> m_pairingServiceName;
    // The advertisement failed and has not been registered again since.
    bool m_serviceFailed = false;
    // The deletion a reset waits on.
    std::unique_ptr<KeychainCall> m_removal;
    QString m_status;
    qint64 m_receivedInputCount = 0;
    QString m_peerName;
    PendingHandshakes m_handshakes;
    std::unique_ptr<HostSession> m_session;
    std::unique_ptr<QTimer> m_healthTimer;
    std::unique_ptr<HostWindowControlling> m_windowController;
    bool m_handledLaunch = false;
    // Automatic start was wanted without Screen Recording; the permission check starts it later.
    bool m_waitingToStartAutomatically = false;
    // The person's start asked the desktop, whose dialog is still open: its grant starts sharing.
    bool m_startingWhenGranted = false;
};

} // namespace tarnwick
