#include "Tarnwick/host/MacHost.h"

#include "Tarnwick/common/Text.h"
#include "Tarnwick/pairing/PairingCode.h"
#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <QCoreApplication>
#include <QThread>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString hostIDKey = u"Pellomark.hostID"_s;
const QString hasShownSetupKey = u"Pellomark.hasShownSetup"_s;
const QString serviceType = u"_pellomark._tcp"_s;

namespace sentence {
const QString initial = u"Your Mac, ready to go."_s;
const QString finishSetup = u"Enable device control, then Screen Recording to finish setup."_s;
const QString needsPermissions =
    u"Enable device control first, then Screen Recording. Quit and reopen after both are enabled if macOS requests it."_s;
const QString noDisplay = u"No display is available. Keep your Mac awake with a display attached."_s;
const QString screenAccessFailed = u"Couldn’t access your screen: "_s;
const QString ready = u"Scan the QR in Tarnwick on your iPhone, or enter the code below."_s;
const QString startFailed = u"Couldn’t start sharing: "_s;
const QString sharingOff = u"Sharing is off."_s;
const QString pairingReset = u"Pairing reset. Start sharing and pair your devices again."_s;
const QString startingStream = u"Starting the desktop stream…"_s;
const QString streaming = u"Your desktop is being shared."_s;
const QString readyForAnother = u" Ready for another connection."_s;
} // namespace sentence

namespace closing {
const QString sharingStopped = u"Sharing stopped on the Mac."_s;
const QString stoppedResponding = u"The iPhone stopped responding. Connect again to resume."_s;
const QString incompatible = u"Incompatible Tarnwick version."_s;
const QString captureStopped = u"Screen capture stopped: "_s;
const QString captureFailed = u"Couldn’t capture the screen: "_s;
} // namespace closing

const QString defaultPeerName = u"iPhone or iPad"_s;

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

QString controlPermissionName(const QVersionNumber &systemVersion)
{
    // Normalised, since a shorter version sorts first: 27.0 would otherwise come before 27.0.0.
    if (systemVersion.normalized() >= QVersionNumber(27))
        return u"Device Control and Data Access"_s;
    return u"Accessibility"_s;
}

MacHost::MacHost(HostServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_injector(m_services.events, m_services.clock),
      m_startup(new HostStartupSettings(m_services.preferences, m_services.loginItem, this)),
      m_status(sentence::initial), m_screenPermission(m_services.events.preflightScreenCaptureAccess()),
      m_inputPermission(m_services.events.preflightPostEventAccess()), m_peerName(defaultPeerName),
      m_generation(QUuid::createUuid()), m_hostID(loadHostID())
{
    m_permissionTimer.setObjectName(u"permissionTimer"_s);
    m_permissionTimer.setParent(this);
    m_permissionTimer.setInterval(permissionCheckInterval);
    connect(&m_permissionTimer, &QTimer::timeout, this, &MacHost::refreshPermissions);
    m_permissionTimer.start();

    // Constructed while the application already runs: its launch has gone by.
    if (QThread::currentThread()->loopLevel() > 0)
        applicationDidFinishLaunching(false);
    // Qt reports changes only, so the value current now is dropped as it should be.
    connect(m_startup, &HostStartupSettings::startSharingAutomaticallyChanged, this,
            &MacHost::handleStartSharingAutomaticallyChanged, Qt::QueuedConnection);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MacHost::applicationWillTerminate);
}

MacHost::~MacHost() = default;

QString MacHost::loadHostID()
{
    if (std::optional<QString> stored = m_services.preferences.string(hostIDKey))
        return *stored;
    QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_services.preferences.setString(hostIDKey, made);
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
    return m_listener ? m_listener->port() : 0;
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
    if (m_isSharing || m_isStarting || m_listener)
        return;
    setIsStarting(true);
    refreshPermissions();

    if (!m_screenPermission) {
        // Device control first, Screen Recording only once it is granted; one request at most.
        if (requestPermissions) {
            if (m_inputPermission)
                m_services.events.requestScreenCaptureAccess();
            else if (!m_services.events.preflightPostEventAccess())
                m_services.events.requestPostEventAccess();
            refreshPermissions();
        }
        setStatus(sentence::needsPermissions);
        setIsStarting(false);
        return;
    }

    m_generation = QUuid::createUuid();
    // The display query is the start's one wait: the person may stop sharing meanwhile.
    QMetaObject::invokeMethod(
        this, [this, generation = m_generation] { continueStart(generation); }, Qt::QueuedConnection);
}

void MacHost::continueStart(const QUuid &generation)
{
    const Result<QList<CaptureDisplay>, QString> displays = m_services.screenCapture.shareableDisplays();
    if (m_generation != generation) {
        setIsStarting(false);
        return;
    }
    if (!displays) {
        failStart(displays.failure());
        return;
    }
    const std::optional<CaptureDisplay> display = chooseDisplay(displays.value(), m_services.events.mainDisplayID());
    if (!display) {
        setStatus(sentence::noDisplay);
        setIsStarting(false);
        return;
    }
    m_display = display;

    const Result<std::optional<QString>, PairingLoadFailure> stored =
        PairingStore::load<QString>(m_services.secureStore, PairingStore::hostCodeAccount);
    if (!stored) {
        failStart(describe(stored.failure()));
        return;
    }
    if (const std::optional<QString> &code = stored.value(); code && isValidPairingCode(*code)) {
        setPairingCode(*code);
    } else {
        setPairingCode(generatePairingCode());
        if (const std::optional<PairingSaveFailure> failure =
                PairingStore::save(m_services.secureStore, m_pairingCode, PairingStore::hostCodeAccount)) {
            failStart(describe(*failure));
            return;
        }
    }
    startListener(*display);
}

void MacHost::failStart(const QString &description)
{
    setStatus(sentence::screenAccessFailed + description);
    setIsStarting(false);
}

void MacHost::startListener(const CaptureDisplay &display)
{
    const AdvertisedService service{.name = hostDisplayName(), .type = serviceType, .txtRecord = {{u"id"_s, m_hostID}}};
    m_listener = m_services.makeListener(makeTLSParameters(m_pairingCode), service);

    const QPointer<MacHost> self(this);
    const QUuid generation = m_generation;
    m_listener->setServiceRegistrationHandler([self, generation](const QString &registeredName) {
        if (self)
            self->handleServiceRegistration(generation, registeredName);
    });
    m_listener->setStateHandler([self, generation](const ListenerState &state) {
        if (self)
            self->handleListenerState(generation, state);
    });
    m_listener->setNewConnectionHandler([self, generation, display](std::unique_ptr<NetworkConnection> connection) {
        if (self)
            self->acceptConnection(generation, display, std::move(connection));
        else
            connection->cancel();
    });
    m_listener->start();
    Q_EMIT listenerPortChanged();

    m_healthTimer = std::make_unique<QTimer>();
    m_healthTimer->setInterval(healthCheckInterval);
    connect(m_healthTimer.get(), &QTimer::timeout, this, &MacHost::checkHealth);
    m_healthTimer->start();
    setIsStarting(false);
}

void MacHost::handleServiceRegistration(const QUuid &generation, const QString &registeredName)
{
    if (generation != m_generation)
        return;
    setPairingServiceName(registeredName);
}

void MacHost::handleListenerState(const QUuid &generation, const ListenerState &state)
{
    if (generation != m_generation)
        return;
    switch (state.kind) {
    case ListenerState::Kind::ready:
        setIsSharing(true);
        setStatus(sentence::ready);
        Q_EMIT listenerPortChanged();
        return;
    case ListenerState::Kind::failed: {
        const QString description = state.error ? state.error->description : QString();
        stopSharing();
        setStatus(sentence::startFailed + description);
        return;
    }
    case ListenerState::Kind::setup:
    case ListenerState::Kind::waiting:
    case ListenerState::Kind::cancelled: return;
    }
}

void MacHost::acceptConnection(const QUuid &generation, const CaptureDisplay &display,
                               std::unique_ptr<NetworkConnection> connection)
{
    // One phone at a time, also while the first is still in its handshake.
    if (generation != m_generation || m_peer) {
        connection->cancel();
        return;
    }
    setReceivedInputCount(0);
    m_peer = std::make_unique<PeerConnection>(std::move(connection), m_services.scheduler);

    const QPointer<MacHost> self(this);
    const QPointer<PeerConnection> peer(m_peer.get());
    m_peer->onReady = [self, peer, display] {
        if (self)
            self->handlePeerReady(peer, display);
    };
    m_peer->onPacket = [self, peer](PacketKind kind, const QByteArray &payload) {
        if (self)
            self->handlePacket(peer, kind, payload);
    };
    m_peer->onClose = [self, peer](const QString &message) {
        if (self)
            self->handlePeerClosed(peer, message);
    };
    m_peer->start();
}

void MacHost::stopSharing()
{
    m_waitingToStartAutomatically = false;
    m_generation = QUuid::createUuid(); // every callback of the old listener is stale from here
    setPairingServiceName(std::nullopt);
    if (m_listener) {
        m_listener->setServiceRegistrationHandler({});
        m_listener->setStateHandler({});
        m_listener->setNewConnectionHandler({});
        m_listener->cancel();
        m_listener.reset();
        Q_EMIT listenerPortChanged();
    }
    // The close comes back through handlePeerClosed at once, which lets go of the peer.
    if (m_peer)
        m_peer->close(closing::sharingStopped);
    m_peer.reset();
    stopCapture();
    m_healthTimer.reset();
    m_injector.releaseHeldMouseButton();
    setIsConnected(false);
    setIsSharing(false);
    setPairingCode(QString());
    setStatus(sentence::sharingOff);
}

void MacHost::resetPairing()
{
    if (const std::optional<StoreError> failure =
            PairingStore::remove(m_services.secureStore, PairingStore::hostCodeAccount)) {
        setStatus(failure->description());
        return;
    }
    stopSharing();
    setStatus(sentence::pairingReset);
}

bool MacHost::isCurrentPeer(const QPointer<PeerConnection> &peer) const
{
    return peer && m_peer && m_peer.get() == peer.data();
}

void MacHost::handlePeerReady(const QPointer<PeerConnection> &peer, const CaptureDisplay &display)
{
    if (!isCurrentPeer(peer))
        return;
    setIsConnected(true);
    setStatus(sentence::startingStream);

    const DesktopHello hello{.version = protocolVersion,
                             .name = hostDisplayName(),
                             .width = display.width(),
                             .height = display.height(),
                             .hostID = m_hostID,
                             .supportsKeyboard = true};
    if (const EncodedMessage encoded = hello.encode())
        peer->send(PacketKind::hello, encoded.value());

    refreshPermissions();
    sendControlStatus();
    if (isCurrentPeer(peer))
        startCapture(peer, display);
}

void MacHost::startCapture(const QPointer<PeerConnection> &peer, const CaptureDisplay &display)
{
    m_capture = m_services.screenCapture.makeScreenCapture();
    const QPointer<MacHost> self(this);
    m_capture->onFrame = [self, peer](const QByteArray &jpeg) {
        if (self)
            self->handleFrame(peer, jpeg);
    };
    m_capture->onError = [peer](const QString &description) {
        if (peer)
            peer->close(closing::captureStopped + description);
    };

    const QPointer<ScreenCapture> capture(m_capture.get());
    m_capture->start(display.displayID, [self, peer, capture](const std::optional<QString> &failure) {
        if (failure) {
            if (peer)
                peer->close(closing::captureFailed + *failure);
            return;
        }
        // The phone may have left while the capture was starting.
        if (self && self->isCurrentPeer(peer))
            self->setStatus(sentence::streaming);
        else if (capture)
            capture->stop();
    });
}

void MacHost::handleFrame(const QPointer<PeerConnection> &peer, const QByteArray &jpeg)
{
    if (!isCurrentPeer(peer))
        return;
    // One frame in flight: the phone's acknowledgements set the pace, and nothing is queued.
    if (m_frameSentAt)
        return;
    m_frameSentAt = m_services.clock.now();
    peer->send(PacketKind::frame, jpeg);
}

void MacHost::handlePacket(const QPointer<PeerConnection> &peer, PacketKind kind, const QByteArray &payload)
{
    if (!isCurrentPeer(peer))
        return;
    switch (kind) {
    case PacketKind::frameAcknowledgement: m_frameSentAt.reset(); return;
    case PacketKind::hello: {
        const std::optional<DesktopHello> hello =
            payload.size() <= maximumHelloPayloadLength ? DesktopHello::decode(payload) : std::nullopt;
        if (!hello || hello->version != protocolVersion) {
            peer->close(closing::incompatible);
            return;
        }
        setPeerName(firstCharacters(hello->name, longestPeerName));
        return;
    }
    case PacketKind::input: {
        if (payload.size() > maximumInputPayloadLength)
            return;
        const std::optional<RemoteInput> input = RemoteInput::decode(payload);
        if (!input)
            return;
        setReceivedInputCount(m_receivedInputCount + 1);
        m_injector.injectInput(*input, m_display ? std::optional(m_display->displayID) : std::nullopt);
        // The phone hears at once that its input arrives; later counts wait for the next tick.
        if (m_receivedInputCount == 1)
            sendControlStatus();
        return;
    }
    case PacketKind::frame:
    case PacketKind::status: return;
    }
}

void MacHost::checkHealth()
{
    sendControlStatus();
    if (m_frameSentAt && m_services.clock.now() - *m_frameSentAt > acknowledgementTimeout && m_peer)
        m_peer->close(closing::stoppedResponding);
}

void MacHost::sendControlStatus()
{
    if (!m_isConnected || !m_peer)
        return;
    const HostControlStatus status{.inputAllowed = m_inputPermission,
                                   .receivedInputCount = m_receivedInputCount,
                                   .permissionName = currentControlPermissionName()};
    if (const EncodedMessage encoded = status.encode())
        m_peer->send(PacketKind::status, encoded.value());
}

void MacHost::handlePeerClosed(const QPointer<PeerConnection> &peer, const QString &message)
{
    // A close of a peer that is no longer the current one changes nothing.
    if (m_peer ? !isCurrentPeer(peer) : bool(peer))
        return;
    m_injector.releaseHeldMouseButton();
    m_peer.reset();
    setIsConnected(false);
    stopCapture();
    setStatus(m_isSharing ? message + sentence::readyForAnother : message);
}

void MacHost::stopCapture()
{
    std::unique_ptr<ScreenCapture> capture = std::move(m_capture);
    m_frameSentAt.reset();
    if (!capture)
        return;
    // Cleared before the stop is even asked for: nothing of the old capture reaches us again.
    capture->onFrame = nullptr;
    capture->onError = nullptr;
    capture->stop();
    // Not deleted here: this may run inside one of the capture's own deliveries.
    capture.release()->deleteLater();
}

void MacHost::refreshPermissions()
{
    setScreenPermission(m_services.events.preflightScreenCaptureAccess());
    const bool hadInputPermission = m_inputPermission;
    setInputPermission(m_services.events.preflightPostEventAccess());
    if (m_inputPermission != hadInputPermission) {
        // A drag in progress must not leave the button pressed once input stops.
        if (!m_inputPermission)
            m_injector.releaseHeldMouseButton();
        sendControlStatus();
    }
    if (m_screenPermission && m_waitingToStartAutomatically) {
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
            if (m_windowController->isWindowVisible())
                m_services.preferences.setBool(hasShownSetupKey, true);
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
    // Opened by the person, the window always shows; at login only once setup is complete.
    const bool silent = m_services.preferences.boolValue(hasShownSetupKey) && m_screenPermission &&
                        launchedAsLoginItem && m_inputPermission;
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
        m_waitingToStartAutomatically = false;
        if (!m_services.events.preflightPostEventAccess())
            showMainWindow();
        QMetaObject::invokeMethod(
            this, [this] { startSharing(false); }, Qt::QueuedConnection);
        return;
    }
    m_waitingToStartAutomatically = true;
    setStatus(sentence::finishSetup);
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
    m_permissionTimer.stop();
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
    m_status = value;
    Q_EMIT statusChanged();
}

void MacHost::setScreenPermission(bool value)
{
    m_screenPermission = value;
    Q_EMIT screenPermissionChanged();
}

void MacHost::setInputPermission(bool value)
{
    m_inputPermission = value;
    Q_EMIT inputPermissionChanged();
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
