// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/MacHost.h"

#include "Tarnwick/host/HostLog.h"
#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/startup/StartupLog.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString hostIDKey = u"Pellomark.hostID"_s;
const QString hasShownSetupKey = u"Pellomark.hasShownSetup"_s;
const QString defaultPeerName = u"iPhone or iPad"_s;

} // namespace

QString controlPermissionName(const QVersionNumber &systemVersion)
{
    // Normalised, since a shorter version sorts first: 27.0 would otherwise come before 27.0.0.
    if (systemVersion.normalized() >= QVersionNumber(27))
        return u"Device Control and Data Access"_s;
    return u"Accessibility"_s;
}

MacHost::MacHost(HostServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_keyring(m_services.secureStore, m_services.scheduler, keyringTimeout),
      m_injector(m_services.events, m_services.clock),
      m_startup(new HostStartupSettings(m_services.preferences, m_services.loginItem, this)),
      m_permissions(new PermissionMonitor(m_services.events, this)), m_hostID(loadHostID()),
      m_sharing(new SharingListener(
          {m_services.screenCapture, m_services.events, m_keyring, m_services.system, m_services.makeListener},
          m_hostID, [this] { return hostDisplayName(); }, this)),
      m_status(m_unsavedSettings.value_or(hostStatus::initial)), m_peerName(defaultPeerName),
      m_handshakes(m_services.scheduler)
{
    m_handshakes.onAuthenticated = [this](std::unique_ptr<PeerConnection> peer) { beginSession(std::move(peer)); };
    m_handshakes.onFailed = [this](const QString &message) { handleHandshakeFailed(message); };
    connect(m_permissions, &PermissionMonitor::screenPermissionChanged, this, &MacHost::screenPermissionChanged);
    connect(m_permissions, &PermissionMonitor::inputPermissionChanged, this, &MacHost::inputPermissionChanged);
    connect(m_permissions, &PermissionMonitor::refreshed, this, &MacHost::handlePermissionsRefreshed);
    connectSharingListener();
    connect(m_startup, &HostStartupSettings::choiceNotSaved, this, &MacHost::reportUnsavedSettings);
    m_services.system.setNamesChangedHandler([this] { Q_EMIT networkHostNameChanged(); });

    // Constructed while the application already runs: its launch has gone by.
    if (QThread::currentThread()->loopLevel() > 0)
        applicationDidFinishLaunching(false);
    // Qt reports changes only, so the value current now is dropped as it should be.
    connect(m_startup, &HostStartupSettings::startSharingAutomaticallyChanged, this,
            &MacHost::handleStartSharingAutomaticallyChanged, Qt::QueuedConnection);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MacHost::applicationWillTerminate);
}

MacHost::~MacHost()
{
    m_services.system.setNamesChangedHandler({});
}

void MacHost::connectSharingListener()
{
    m_sharing->onAbandoned = [this] { endStart(std::nullopt); };
    m_sharing->onStartFailed = [this](const QString &status) { endStart(status); };
    m_sharing->onWaitingForUnlock = [this] { setStatus(hostStatus::waitingForKeyring); };
    m_sharing->onPairingCode = [this](const QString &code) { setPairingCode(code); };
    m_sharing->onListening = [this] {
        Q_EMIT listenerPortChanged();
        startHealthTimer();
        setIsStarting(false);
    };
    m_sharing->onReady = [this] { handleListenerReady(); };
    m_sharing->onFailed = [this](const QString &description) { handleListenerFailed(description); };
    m_sharing->onServiceRegistered = [this](const QString &name) { handleServiceRegistered(name); };
    m_sharing->onServiceFailed = [this](const QString &description) { handleServiceFailed(description); };
    m_sharing->onConnection = [this](std::unique_ptr<NetworkConnection> connection) {
        acceptConnection(std::move(connection));
    };
}

QString MacHost::loadHostID()
{
    if (std::optional<QString> stored = m_services.preferences.string(hostIDKey))
        return *stored;
    QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Used for this run all the same. Unsaved, the next launch makes another and phones paired
    // now lose the host, so the person is told.
    if (const std::optional<PreferenceWriteError> failure = m_services.preferences.setString(hostIDKey, made))
        m_unsavedSettings = hostStatus::settingsNotSaved + failure->description;
    return made;
}

QString MacHost::hostDisplayName() const
{
    const std::optional<QString> name = m_services.system.computerName();
    if (!name || name->isEmpty())
        return u"My Mac"_s;
    return *name;
}

QString MacHost::networkHostName() const
{
    return m_services.system.networkHostName();
}

QString MacHost::currentControlPermissionName() const
{
    return controlPermissionName(m_services.system.systemVersion());
}

quint16 MacHost::listenerPort() const
{
    return m_sharing->port();
}

std::optional<QString> MacHost::pairingLink() const
{
    if (!m_isSharing || m_pairingCode.isEmpty() || !m_pairingServiceName)
        return std::nullopt;
    return tarnwick::pairingLink(
        PairingQR{.version = 1, .hostID = m_hostID, .name = *m_pairingServiceName, .code = m_pairingCode});
}

void MacHost::startSharing(bool requestPermissions)
{
    // A listener that is not yet ready also counts as started: a second one would leave the
    // first, and its health timer, running unseen.
    if (m_isSharing || m_isStarting || m_sharing->isListening())
        return;
    setIsStarting(true);
    refreshPermissions();

    if (!screenPermission()) {
        // Device control first, Screen Recording only once it is granted; one request at most.
        if (requestPermissions) {
            if (inputPermission())
                m_services.events.requestScreenCaptureAccess();
            else if (!m_services.events.preflightPostEventAccess())
                m_services.events.requestPostEventAccess();
            refreshPermissions();
            // One press and one allow are all it takes where the desktop asks in a dialog of its own.
            m_startingWhenGranted = m_services.events.isAskingForPermission();
        }
        endStart(hostStatus::needsPermissions);
        return;
    }
    m_sharing->start();
}

void MacHost::endStart(const std::optional<QString> &status)
{
    if (status)
        setStatus(*status);
    setIsStarting(false);
}

void MacHost::startHealthTimer()
{
    m_healthTimer = std::make_unique<QTimer>();
    m_healthTimer->setInterval(healthCheckInterval);
    connect(m_healthTimer.get(), &QTimer::timeout, this, &MacHost::checkHealth);
    m_healthTimer->start();
}

void MacHost::handleListenerReady()
{
    setIsSharing(true);
    setStatusUnlessSettingsUnsaved(readySentence());
    Q_EMIT listenerPortChanged();
}

void MacHost::handleListenerFailed(const QString &description)
{
    stopSharing();
    setStatus(hostStatus::startFailed + description);
}

void MacHost::handleServiceRegistered(const QString &name)
{
    setPairingServiceName(name);
    // Found again: the ready sentence comes back, unless a phone's own status stands now.
    if (std::exchange(m_serviceFailed, false) && m_isSharing && !m_session)
        setStatusUnlessSettingsUnsaved(readySentence());
}

QString MacHost::readySentence() const
{
    // Said while the person is still at the desk, so an automatic start at login surprises nobody.
    if (m_services.screenCapture.asksEachTimeSharingStarts())
        return hostStatus::ready + hostStatus::asksEachStart;
    return hostStatus::ready;
}

void MacHost::handleServiceFailed(const QString &description)
{
    m_serviceFailed = true;
    // A QR code would name a service no phone can find.
    setPairingServiceName(std::nullopt);
    if (m_isSharing && !m_session)
        setStatus(hostStatus::notDiscoverable + description);
}

void MacHost::acceptConnection(std::unique_ptr<NetworkConnection> connection)
{
    // A phone that has just left holds no place, though its session has not read the end yet:
    // it may well be the same phone, back already.
    if (m_session && m_session->hasPeerEnded())
        m_session->close(closeMessage::peerDisconnected.toString());
    // Only a phone that knows the code keeps others out; until one does, handshakes compete.
    if (m_session) {
        qCDebug(lcHost, "A phone is connected: the new connection is refused");
        connection->cancel();
        return;
    }
    m_handshakes.admit(std::move(connection));
}

void MacHost::handleHandshakeFailed(const QString &message)
{
    // Only heard while no phone is in: the winner's handshake closes every other one silently.
    setStatus(m_isSharing ? message + hostStatus::readyForAnother : message);
}

void MacHost::beginSession(std::unique_ptr<PeerConnection> peer)
{
    const CaptureDisplay display = m_sharing->display().value_or(CaptureDisplay{});
    qCDebug(lcHost, "Session starts on the display %s, %dx%d", qUtf8Printable(display.displayID), display.width(),
            display.height());
    setReceivedInputCount(0);
    m_session = std::make_unique<HostSession>(
        std::move(peer), display, HostSession::Services{m_services.screenCapture, m_injector, m_services.clock});
    HostSession *session = m_session.get();
    session->onStreaming = [this] { setStatus(hostStatus::streaming); };
    session->onPeerNamed = [this](const QString &name) { setPeerName(name); };
    session->onInput = [this] { handleInput(); };
    session->onEnded = [this](const QString &message) { handleSessionEnded(message); };

    setIsConnected(true);
    setStatus(hostStatus::startingStream);
    session->greet({.version = protocolVersion,
                    .name = hostDisplayName(),
                    .width = display.width(),
                    .height = display.height(),
                    .hostID = m_hostID,
                    .supportsKeyboard = true});
    refreshPermissions();
    sendControlStatus();
    if (m_session.get() == session)
        session->startCapture();
}

void MacHost::handleInput()
{
    setReceivedInputCount(m_receivedInputCount + 1);
    // The phone hears at once that its input arrives; later counts wait for the next tick.
    if (m_receivedInputCount == 1)
        sendControlStatus();
}

void MacHost::handleSessionEnded(const QString &message)
{
    m_session.reset();
    setIsConnected(false);
    setStatus(m_isSharing ? message + hostStatus::readyForAnother : message);
}

void MacHost::stopSharing()
{
    m_waitingToStartAutomatically = false;
    m_startingWhenGranted = false;
    setPairingServiceName(std::nullopt);
    m_serviceFailed = false;
    const bool wasListening = m_sharing->isListening();
    m_sharing->stop();
    if (wasListening)
        Q_EMIT listenerPortChanged();
    // The close comes back through the session's end at once, which lets go of it.
    m_handshakes.closeAll();
    if (m_session)
        m_session->close(sessionClose::sharingStopped);
    m_healthTimer.reset();
    m_injector.releaseHeldMouseButton();
    setIsConnected(false);
    setIsSharing(false);
    setPairingCode(QString());
    m_unsavedSettings.reset();
    setStatus(hostStatus::sharingOff);
}

void MacHost::handleSharingGrantEnded(const QString &description)
{
    if (!m_isSharing && !m_isStarting && !m_sharing->isListening())
        return;
    qCDebug(lcHost, "The desktop took back the grant: sharing stops");
    const QString sentence = sessionClose::captureStopped + description;
    // A phone hears what a capture that stopped tells it, not that the person stopped sharing.
    if (m_session)
        m_session->close(sentence);
    stopSharing();
    setStatus(sentence);
}

void MacHost::resetPairing()
{
    // A reset asked again while one waits replaces it.
    m_removal = PairingStore::remove(
        m_keyring, PairingStore::hostCodeAccount,
        {.waitingForUnlock = [this] { setStatus(hostStatus::waitingForKeyring); },
         .done = [this](const PairingStore::RemoveAnswer &failure) { handlePairingRemoved(failure); }});
}

void MacHost::handlePairingRemoved(const std::optional<StoreError> &failure)
{
    // Heard whatever happened meanwhile: the person asked for it, and with the code gone no
    // phone may go on using it.
    if (failure) {
        qCDebug(lcHost, "The pairing couldn't be reset: status %d", int(failure->status));
        setStatus(failure->description());
        return;
    }
    qCDebug(lcHost, "The pairing was reset: sharing stops");
    stopSharing();
    setStatus(hostStatus::pairingReset);
}

void MacHost::checkHealth()
{
    sendControlStatus();
    if (m_session)
        m_session->checkHealth();
}

void MacHost::sendControlStatus()
{
    if (!m_isConnected || !m_session)
        return;
    m_session->sendControlStatus({.inputAllowed = inputPermission(),
                                  .receivedInputCount = m_receivedInputCount,
                                  .permissionName = currentControlPermissionName()});
}

void MacHost::refreshPermissions()
{
    m_permissions->refresh();
}

void MacHost::handlePermissionsRefreshed(bool inputChanged)
{
    if (inputChanged) {
        // A drag in progress must not leave the button pressed once input stops.
        if (!inputPermission())
            m_injector.releaseHeldMouseButton();
        sendControlStatus();
    }
    if (m_startingWhenGranted) {
        // Refused or dismissed, the question is over: the person starts again when ready.
        if (screenPermission() || !m_services.events.isAskingForPermission())
            m_startingWhenGranted = false;
        if (screenPermission()) {
            qCDebug(lcHost, "Screen access was granted: the start the person asked for goes on");
            startSharing(true);
        }
    }
    if (screenPermission() && m_waitingToStartAutomatically) {
        m_waitingToStartAutomatically = false;
        QMetaObject::invokeMethod(this, &MacHost::startAutomaticallyIfEnabled, Qt::QueuedConnection);
    }
}

void MacHost::showMainWindow()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshPermissions();
            if (!m_windowController)
                m_windowController = m_services.makeWindowController(*this, m_services.preferences);
            m_windowController->bringToFront();
            // Unkept, it only costs a window at a later login: not worth a sentence.
            if (!m_windowController->isWindowVisible())
                return;
            if (const std::optional<PreferenceWriteError> failure =
                    m_services.preferences.setBool(hasShownSetupKey, true))
                qCDebug(lcHost, "The shown setup is not remembered: %s", qUtf8Printable(failure->description));
        },
        Qt::QueuedConnection);
}

void MacHost::openPrivacySettings(const QString &anchor)
{
    std::optional<QUrl> link = m_services.workspace.privacySettingsLink();
    if (!link)
        return;
    link->setQuery(anchor);
    if (link->isValid())
        m_services.workspace.openLink(*link);
}

void MacHost::revealAppInFinder()
{
    m_services.workspace.revealFile(QCoreApplication::applicationFilePath());
}

void MacHost::allowDeviceControl()
{
    if (!m_services.events.preflightPostEventAccess())
        m_services.events.requestPostEventAccess();
    refreshPermissions();
}

void MacHost::allowScreenRecording()
{
    m_services.events.requestScreenCaptureAccess();
    refreshPermissions();
}

void MacHost::applicationDidFinishLaunching(bool launchedAsLoginItem)
{
    QMetaObject::invokeMethod(
        this, [this, launchedAsLoginItem] { handleLaunch(launchedAsLoginItem); }, Qt::QueuedConnection);
}

void MacHost::handleLaunch(bool launchedAsLoginItem)
{
    if (m_handledLaunch)
        return;
    m_handledLaunch = true;
    // Opened by the person, the window always shows; at login only once setup is complete and
    // there is no failure to read.
    const bool silent = m_services.preferences.boolValue(hasShownSetupKey) && screenPermission() &&
                        launchedAsLoginItem && inputPermission() && !m_unsavedSettings;
    qCDebug(lcStartup, "Launched %s: the window %s", launchedAsLoginItem ? "at login" : "by the person",
            silent ? "stays closed" : "opens");
    if (!silent)
        showMainWindow();
    m_startup->configureLoginItemIfNeeded();
    startAutomaticallyIfEnabled();
}

void MacHost::startAutomaticallyIfEnabled()
{
    if (!m_startup->startSharingAutomatically())
        return;
    if (m_services.events.preflightScreenCaptureAccess()) {
        qCDebug(lcStartup, "Sharing starts automatically");
        m_waitingToStartAutomatically = false;
        if (!m_services.events.preflightPostEventAccess())
            showMainWindow();
        QMetaObject::invokeMethod(
            this, [this] { startSharing(false); }, Qt::QueuedConnection);
        return;
    }
    qCDebug(lcStartup, "Sharing starts automatically once screen access is granted");
    m_waitingToStartAutomatically = true;
    setStatusUnlessSettingsUnsaved(hostStatus::finishSetup);
    showMainWindow();
}

void MacHost::handleStartSharingAutomaticallyChanged()
{
    if (m_startup->startSharingAutomatically())
        startAutomaticallyIfEnabled();
    else
        m_waitingToStartAutomatically = false;
}

void MacHost::applicationWillTerminate()
{
    qCDebug(lcHost, "Quitting: sharing stops");
    m_permissions->stop();
    stopSharing();
}

void MacHost::setIsSharing(bool value)
{
    m_isSharing = value;
    Q_EMIT isSharingChanged();
    Q_EMIT pairingLinkChanged();
}

void MacHost::setIsStarting(bool value)
{
    m_isStarting = value;
    Q_EMIT isStartingChanged();
}

void MacHost::setIsConnected(bool value)
{
    m_isConnected = value;
    Q_EMIT isConnectedChanged();
}

void MacHost::setPairingCode(const QString &value)
{
    m_pairingCode = value;
    Q_EMIT pairingCodeChanged();
    Q_EMIT pairingLinkChanged();
}

void MacHost::setPairingServiceName(const std::optional<QString> &value)
{
    m_pairingServiceName = value;
    Q_EMIT pairingServiceNameChanged();
    Q_EMIT pairingLinkChanged();
}

void MacHost::setStatus(const QString &value)
{
    qCDebug(lcHost, "Status: %s", qUtf8Printable(value));
    m_status = value;
    Q_EMIT statusChanged();
}

void MacHost::setStatusUnlessSettingsUnsaved(const QString &value)
{
    setStatus(m_unsavedSettings.value_or(value));
}

void MacHost::reportUnsavedSettings(const QString &description)
{
    m_unsavedSettings = hostStatus::settingsNotSaved + description;
    setStatus(*m_unsavedSettings);
}

void MacHost::setReceivedInputCount(qint64 value)
{
    m_receivedInputCount = value;
    Q_EMIT receivedInputCountChanged();
}

void MacHost::setPeerName(const QString &value)
{
    m_peerName = value;
    Q_EMIT peerNameChanged();
}

} // namespace tarnwick
