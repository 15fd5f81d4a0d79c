// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingCode.h"
#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/protocol/Messages.h"
#include "tests/host/HostRig.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray inputPayload(const RemoteInput &input)
{
    return input.encode().value();
}

} // namespace

class TestMacHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void speaksInItsOwnWords_data();
    void speaksInItsOwnWords();
    void startsWithInitialState();
    void keepsOrMakesTheHostID();
    void asksForOnePermissionAtMost_data();
    void asksForOnePermissionAtMost();
    void aGrantGivenInTheDesktopsDialogStartsSharing_data();
    void aGrantGivenInTheDesktopsDialogStartsSharing();
    void advertisesTheListener();
    void choosesTheDisplay_data();
    void choosesTheDisplay();
    void usesOrMakesThePairingCode_data();
    void usesOrMakesThePairingCode();
    void ignoresStartWhileStartedOrStarting();
    void reportsStartFailures_data();
    void reportsStartFailures();
    void stopDuringTheDisplayQueryWins();
    void stopsWhenTheListenerFails();
    void stopsWhenTheDesktopTakesTheGrantBack_data();
    void stopsWhenTheDesktopTakesTheGrantBack();
    void ignoresStaleListenerCallbacks();
    void servesOnePhoneAtATime();
    void aFailedHandshakeSpeaksOnlyWhileNoPhoneIsIn();
    void aPhoneBackAtOnceIsNotRefused();
    void greetsAReadyPhone();
    void reportsCaptureFailures_data();
    void reportsCaptureFailures();
    void stopsACaptureThatStartsTooLate();
    void pacesFramesByAcknowledgement();
    void actsOnAcknowledgementsAheadOfQueuedInput();
    void dropsAPhoneThatStopsAcknowledging();
    void dropsAPhoneThatStopsReading();
    void handlesThePhonesHello_data();
    void handlesThePhonesHello();
    void countsAndInjectsInput();
    void stopSharingEndsTheSession();
    void resetsPairing_data();
    void resetsPairing();
    void reactsToPermissionChanges();
    void checksPermissionsEverySecondUntilQuit();
    void aPhoneLeavingMidDragReleasesTheButton_data();
    void aPhoneLeavingMidDragReleasesTheButton();
    void namesTheControlPermission_data();
    void namesTheControlPermission();
    void showsOneWindow();
    void opensPrivacySettingsAtTheAnchor();
    void handlesTheLaunchOnce_data();
    void handlesTheLaunchOnce();
    void startsOnceScreenRecordingIsGranted();
    void followsTheAutomaticStartSetting();
    void stopsEverythingAtQuit();
    void lateCallbacksAfterTheHostIsGoneDoNothing();
};

// Every other test reads the sentences from the one header the host speaks from; here they are
// held to the words a person reads.
void TestMacHost::speaksInItsOwnWords_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("words");

    QTest::newRow("initial") << hostStatus::initial << u"Your Mac, ready to go."_s;
    QTest::newRow("finish setup") << hostStatus::finishSetup
                                  << u"Enable device control, then Screen Recording to finish setup."_s;
    QTest::newRow("needs permissions") << hostStatus::needsPermissions
                                       << u"Enable device control first, then Screen Recording. Quit and reopen "
                                          u"after both are enabled if macOS requests it."_s;
    QTest::newRow("no display") << hostStatus::noDisplay
                                << u"No display is available. Keep your Mac awake with a display attached."_s;
    QTest::newRow("screen access failed") << hostStatus::screenAccessFailed << u"Couldn’t access your screen: "_s;
    QTest::newRow("ready") << hostStatus::ready
                           << u"Scan the QR in Tarnwick on your iPhone, or enter the code below."_s;
    QTest::newRow("asks each start") << hostStatus::asksEachStart
                                     << u" Your desktop will ask to allow screen sharing each time sharing starts."_s;
    QTest::newRow("start failed") << hostStatus::startFailed << u"Couldn’t start sharing: "_s;
    QTest::newRow("settings not saved") << hostStatus::settingsNotSaved << u"Couldn’t save settings: "_s;
    QTest::newRow("sharing off") << hostStatus::sharingOff << u"Sharing is off."_s;
    QTest::newRow("pairing reset") << hostStatus::pairingReset
                                   << u"Pairing reset. Start sharing and pair your devices again."_s;
    QTest::newRow("starting stream") << hostStatus::startingStream << u"Starting the desktop stream…"_s;
    QTest::newRow("streaming") << hostStatus::streaming << u"Your desktop is being shared."_s;
    QTest::newRow("ready for another") << hostStatus::readyForAnother << u" Ready for another connection."_s;
    QTest::newRow("sharing stopped") << sessionClose::sharingStopped << u"Sharing stopped on the Mac."_s;
    QTest::newRow("stopped responding") << sessionClose::stoppedResponding
                                        << u"The iPhone stopped responding. Connect again to resume."_s;
    QTest::newRow("incompatible") << sessionClose::incompatible << u"Incompatible Tarnwick version."_s;
    QTest::newRow("capture stopped") << sessionClose::captureStopped << u"Screen capture stopped: "_s;
    QTest::newRow("capture failed") << sessionClose::captureFailed << u"Couldn’t capture the screen: "_s;
}

void TestMacHost::speaksInItsOwnWords()
{
    QFETCH(QString, sentence);
    QFETCH(QString, words);
    QCOMPARE(sentence, words);
}

void TestMacHost::startsWithInitialState()
{
    Rig rig;
    rig.events.screenCaptureAllowed = false;
    const std::unique_ptr<MacHost> host = rig.makeHost();
    QCOMPARE(host->status(), hostStatus::initial);
    QCOMPARE(host->peerName(), u"iPhone or iPad"_s);
    QCOMPARE(host->pairingCode(), QString());
    QCOMPARE(host->pairingServiceName(), std::nullopt);
    QCOMPARE(host->pairingLink(), std::nullopt);
    QVERIFY(!host->screenPermission());
    QVERIFY(host->inputPermission());
    QVERIFY(!host->isSharing() && !host->isStarting() && !host->isConnected());
}

void TestMacHost::keepsOrMakesTheHostID()
{
    Rig rig;
    QCOMPARE(rig.host->hostID(), u"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B"_s);

    rig.preferences.values.clear();
    const QString made = rig.makeHost()->hostID();
    QVERIFY(
        QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s).match(made).hasMatch());
    QCOMPARE(rig.preferences.values.value(u"Pellomark.hostID"_s).toString(), made);
    QCOMPARE(rig.makeHost()->hostID(), made); // the next run keeps it
}

void TestMacHost::asksForOnePermissionAtMost_data()
{
    QTest::addColumn<bool>("requestPermissions");
    QTest::addColumn<bool>("inputPermission");
    QTest::addColumn<int>("screenRequests");
    QTest::addColumn<int>("inputRequests");

    QTest::newRow("device control granted: ask for screen recording") << true << true << 1 << 0;
    QTest::newRow("device control missing: ask for it first") << true << false << 0 << 1;
    QTest::newRow("automatic start asks nothing") << false << false << 0 << 0;
}

void TestMacHost::asksForOnePermissionAtMost()
{
    QFETCH(bool, requestPermissions);
    QFETCH(bool, inputPermission);
    QFETCH(int, screenRequests);
    QFETCH(int, inputRequests);

    Rig rig;
    rig.events.screenCaptureAllowed = false;
    rig.events.postEventAllowed = inputPermission;
    rig.start(requestPermissions);
    QCOMPARE(rig.events.screenCaptureRequests, screenRequests);
    QCOMPARE(rig.events.postEventRequests, inputRequests);
    QCOMPARE(rig.host->status(), needsPermissions);
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.screen.displayQueries, 0);
    QVERIFY(rig.listeners.isEmpty());
}

void TestMacHost::aGrantGivenInTheDesktopsDialogStartsSharing_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("refusedFirst");
    QTest::addColumn<bool>("stoppedFirst");
    QTest::addColumn<int>("listeners");

    QTest::newRow("allowed in the dialog: the one press starts sharing") << true << false << false << 1;
    QTest::newRow("refused, then allowed elsewhere: nothing starts unasked") << true << true << false << 0;
    QTest::newRow("stopped while the dialog is open: nothing starts") << true << false << true << 0;
    QTest::newRow("granted in the settings: the person starts again") << false << false << false << 0;
}

void TestMacHost::aGrantGivenInTheDesktopsDialogStartsSharing()
{
    QFETCH(bool, dialog);
    QFETCH(bool, refusedFirst);
    QFETCH(bool, stoppedFirst);
    QFETCH(int, listeners);

    Rig rig;
    rig.events.screenCaptureAllowed = false;
    rig.events.postEventAllowed = false;
    rig.events.asking = dialog;
    rig.start();
    QCOMPARE(rig.events.postEventRequests, 1);
    QCOMPARE(rig.host->status(), needsPermissions);
    QVERIFY(!rig.host->isStarting());
    rig.host->refreshPermissions(); // a tick while the dialog is still open
    QVERIFY(rig.listeners.isEmpty());

    if (refusedFirst) {
        rig.events.asking = false;
        rig.host->refreshPermissions();
    }
    if (stoppedFirst)
        rig.host->stopSharing();
    // One dialog grants both.
    rig.events.asking = false;
    rig.events.screenCaptureAllowed = true;
    rig.events.postEventAllowed = true;
    rig.host->refreshPermissions(); // the next tick of the permission timer
    settle();
    QCOMPARE(rig.listeners.size(), listeners);
    QCOMPARE(rig.events.postEventRequests + rig.events.screenCaptureRequests, 1); // the grant asks nothing more
}

void TestMacHost::advertisesTheListener()
{
    Rig rig;
    QSignalSpy starting(rig.host.get(), &MacHost::isStartingChanged);
    rig.start();
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(starting.count(), 2);
    QCOMPARE(rig.listeners.size(), 1);
    QCOMPARE(rig.advertised.last(),
             (AdvertisedService{
                 .name = u"Studio"_s, .type = u"_pellomark._tcp"_s, .txtRecord = {{u"id"_s, rig.host->hostID()}}}));
    QCOMPARE(rig.preSharedKeys.last(), makeTLSParameters(storedCode).preSharedKey);
    QCOMPARE(rig.listener().calls,
             (QStringList{u"setServiceRegistrationHandler"_s, u"setStateHandler"_s, u"setNewConnectionHandler"_s,
                          u"setServiceFailureHandler"_s, u"start"_s}));

    // Not sharing until the listener is ready, and no link until the name is registered.
    QVERIFY(!rig.host->isSharing());
    rig.listener().deliverState(ListenerState::Kind::waiting);
    QVERIFY(!rig.host->isSharing());
    rig.listener().deliverState(ListenerState::Kind::ready);
    QVERIFY(rig.host->isSharing());
    QCOMPARE(rig.host->status(), readySentence);
    QCOMPARE(rig.host->pairingLink(), std::nullopt);

    rig.listener().deliverServiceName(u"Studio (2)"_s);
    QCOMPARE(rig.host->pairingServiceName(), u"Studio (2)"_s);
    const Result<PairingQR, PairingLinkFailure> link = decodePairingLink(rig.host->pairingLink().value_or(QString()));
    QVERIFY(link);
    QVERIFY(link.value() ==
            (PairingQR{.version = 1, .hostID = rig.host->hostID(), .name = u"Studio (2)"_s, .code = storedCode}));
    QCOMPARE(rig.host->listenerPort(), quint16(50123));

    // A second ready report sets the sentence again; the name without a computer name is "My Mac".
    QSignalSpy status(rig.host.get(), &MacHost::statusChanged);
    rig.listener().deliverState(ListenerState::Kind::ready);
    QCOMPARE(status.count(), 1);
    rig.host->stopSharing();
    rig.system.name.reset();
    rig.start();
    QCOMPARE(rig.advertised.last().name, u"My Mac"_s);
}

void TestMacHost::choosesTheDisplay_data()
{
    QTest::addColumn<QList<CaptureDisplay>>("displays");
    QTest::addColumn<QString>("expectedDisplay");

    QTest::newRow("the main display, though listed second")
        << QList<CaptureDisplay>{leftMonitor, rightMonitor} << rightMonitor.displayID;
    QTest::newRow("the first when the main one is not listed")
        << QList<CaptureDisplay>{leftMonitor} << leftMonitor.displayID;
}

void TestMacHost::choosesTheDisplay()
{
    QFETCH(QList<CaptureDisplay>, displays);
    QFETCH(QString, expectedDisplay);

    Rig rig;
    rig.screen.displays = displays;
    rig.advertise();
    QCOMPARE(rig.host->display().value_or(CaptureDisplay{}).displayID, expectedDisplay);
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    QCOMPARE(rig.capture()->startedDisplays, QList<QString>{expectedDisplay});
}

void TestMacHost::usesOrMakesThePairingCode_data()
{
    QTest::addColumn<std::optional<QByteArray>>("stored");
    QTest::addColumn<QString>("expectedCode"); // empty: a new code
    QTest::addColumn<bool>("saved");

    QTest::newRow("a valid stored code is used exactly as stored")
        << std::optional<QByteArray>(R"("abcd efgh jk23")") << u"abcd efgh jk23"_s << false;
    QTest::newRow("an invalid stored code is replaced")
        << std::optional<QByteArray>(R"("ABCD-EFGH-JK2O")") << QString() << true;
    QTest::newRow("nothing stored yet") << std::optional<QByteArray>() << QString() << true;
}

void TestMacHost::usesOrMakesThePairingCode()
{
    QFETCH(std::optional<QByteArray>, stored);
    QFETCH(QString, expectedCode);
    QFETCH(bool, saved);

    Rig rig;
    rig.store.removeItem();
    if (stored)
        rig.store.putItem(*stored);
    rig.start();
    const QString code = rig.host->pairingCode();
    if (!expectedCode.isEmpty())
        QCOMPARE(code, expectedCode);
    QVERIFY(isValidPairingCode(code));
    QCOMPARE(rig.store.calls().contains(FakeSecureStore::Call::update), saved);
    QCOMPARE(rig.store.item().value().data, saved ? '"' + code.toUtf8() + '"' : *stored);
    QCOMPARE(rig.preSharedKeys.last(), makeTLSParameters(code).preSharedKey);
}

void TestMacHost::ignoresStartWhileStartedOrStarting()
{
    Rig rig;
    rig.host->startSharing(true);
    rig.host->startSharing(true); // still waiting for the display query
    settle();
    QCOMPARE(rig.screen.displayQueries, 1);
    QCOMPARE(rig.listeners.size(), 1);

    // Started but not yet ready: a second listener would leave the first one running.
    QSignalSpy status(rig.host.get(), &MacHost::statusChanged);
    rig.start();
    rig.listener().deliverState(ListenerState::Kind::ready);
    rig.start();
    QCOMPARE(rig.listeners.size(), 1);
    QCOMPARE(status.count(), 1); // only the ready sentence
}

void TestMacHost::reportsStartFailures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("status");
    enum Failure { noDisplay, listingFails, keyringUnreadable, codeUnsaved };

    QTest::newRow("no display") << int(noDisplay) << hostStatus::noDisplay;
    QTest::newRow("the display listing fails")
        << int(listingFails) << u"Couldn’t access your screen: The X server went away."_s;
    QTest::newRow("the keyring cannot be read")
        << int(keyringUnreadable)
        << hostStatus::screenAccessFailed + StoreError{keychainStatus::notAvailable}.description();
    QTest::newRow("a new code cannot be saved")
        << int(codeUnsaved)
        << hostStatus::screenAccessFailed + StoreError{keychainStatus::interactionNotAllowed}.description();
}

void TestMacHost::reportsStartFailures()
{
    QFETCH(int, failure);
    QFETCH(QString, status);

    Rig rig;
    switch (failure) {
    case 0: rig.screen.displays = QList<CaptureDisplay>{}; break;
    case 1: rig.screen.displays = u"The X server went away."_s; break;
    case 2: rig.store.failNext(FakeSecureStore::Call::copyMatching, keychainStatus::notAvailable); break;
    case 3:
        rig.store.removeItem();
        rig.store.failNext(FakeSecureStore::Call::add, keychainStatus::interactionNotAllowed);
        break;
    }
    QSignalSpy starting(rig.host.get(), &MacHost::isStartingChanged);
    rig.start();
    QCOMPARE(rig.host->status(), status);
    QVERIFY(!starting.isEmpty());
    QVERIFY(!rig.host->isStarting());
    QVERIFY(!rig.host->isSharing());
    QVERIFY(rig.listeners.isEmpty());

    // Nothing is left half started: once the cause is gone, the next start shares.
    rig.screen.displays = QList<CaptureDisplay>{leftMonitor, rightMonitor};
    rig.advertise();
    QVERIFY(rig.host->isSharing());
    QCOMPARE(rig.host->status(), readySentence);
}

void TestMacHost::stopDuringTheDisplayQueryWins()
{
    Rig rig;
    rig.host->startSharing(true);
    rig.host->stopSharing();
    settle();
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QVERIFY(rig.listeners.isEmpty());
}

void TestMacHost::stopsWhenTheListenerFails()
{
    Rig rig;
    rig.advertise();
    rig.listener().deliverState(ListenerState::Kind::failed, NetworkError{u"Address already in use"_s});
    QCOMPARE(rig.host->status(), u"Couldn’t start sharing: Address already in use"_s);
    QVERIFY(!rig.host->isSharing());
    QCOMPARE(rig.host->pairingCode(), QString());
    QCOMPARE(rig.listener().calls.mid(5),
             (QStringList{u"clearServiceRegistrationHandler"_s, u"clearStateHandler"_s, u"clearNewConnectionHandler"_s,
                          u"clearServiceFailureHandler"_s, u"cancel"_s}));
}

void TestMacHost::stopsWhenTheDesktopTakesTheGrantBack_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QStringList>("statuses");

    const QString stopped = u"Screen capture stopped: The desktop ended screen sharing."_s;
    QTest::newRow("no phone connected") << false << QStringList{hostStatus::sharingOff, stopped};
    // The session's own sentence comes and goes: sharing is not on for another phone.
    QTest::newRow("a phone streaming") << true
                                       << QStringList{stopped + readyForAnother, hostStatus::sharingOff, stopped};
}

void TestMacHost::stopsWhenTheDesktopTakesTheGrantBack()
{
    QFETCH(bool, phone);
    QFETCH(QStringList, statuses);

    Rig rig;
    rig.advertise();
    std::shared_ptr<FakeConnectionProbe> connected = phone ? rig.connectAndStream() : nullptr;
    QStringList seen;
    connect(rig.host.get(), &MacHost::statusChanged, this, [&] { seen.append(rig.host->status()); });
    rig.host->handleSharingGrantEnded(u"The desktop ended screen sharing."_s);
    QCOMPARE(seen, statuses);
    QVERIFY(!rig.host->isSharing() && !rig.host->isConnected());
    QVERIFY(rig.listener().calls.contains(u"cancel"_s));
    QCOMPARE(rig.screen.endCount, 1);
    if (connected)
        QVERIFY(connected->calls.contains(u"cancel"_s));

    // Nothing is on to stop any more; the next start begins afresh, so the desktop asks again.
    rig.host->handleSharingGrantEnded(u"The desktop ended screen sharing."_s);
    QCOMPARE(seen.size(), statuses.size());
    rig.start();
    QCOMPARE(rig.screen.beginCount, 2);
    QCOMPARE(rig.listeners.size(), 2);
}

void TestMacHost::ignoresStaleListenerCallbacks()
{
    Rig rig;
    rig.start();
    FakeListenerProbe old = rig.listener(); // the handlers as the platform may still hold them
    rig.host->stopSharing();
    rig.start();

    old.deliverState(ListenerState::Kind::ready);
    old.deliverServiceName(u"Old"_s);
    QVERIFY(!rig.host->isSharing());
    QCOMPARE(rig.host->pairingServiceName(), std::nullopt);

    auto refused = std::make_shared<FakeConnectionProbe>();
    old.deliverConnection(std::make_unique<FakeNetworkConnection>(refused));
    QCOMPARE(refused->calls, (QStringList{u"cancel"_s, u"destroyed"_s}));
}

void TestMacHost::servesOnePhoneAtATime()
{
    Rig rig;
    rig.advertise();
    // A stranger's silent connection does not hold the place: handshakes compete.
    auto stranger = rig.connectPhone();
    auto phone = rig.connectPhone();
    QVERIFY(stranger->calls.contains(u"start"_s));
    QVERIFY(phone->calls.contains(u"start"_s));

    QSignalSpy status(rig.host.get(), &MacHost::statusChanged);
    phone->deliverState(ConnectionState::Kind::ready);
    QVERIFY(rig.host->isConnected());
    QVERIFY(stranger->calls.contains(u"cancel"_s)); // the loser is let go without a word

    // Once a phone is in, every further connection is refused before its handshake.
    auto whileConnected = rig.connectPhone();
    QCOMPARE(whileConnected->calls, (QStringList{u"cancel"_s, u"destroyed"_s}));
    QVERIFY(!phone->calls.contains(u"cancel"_s));
    QCOMPARE(status.count(), 1); // only "Starting the desktop stream…"
}

void TestMacHost::aFailedHandshakeSpeaksOnlyWhileNoPhoneIsIn()
{
    Rig rig;
    rig.advertise();
    auto wrongCode = rig.connectPhone();
    wrongCode->deliverState(ConnectionState::Kind::failed, NetworkError{u"Handshake failed"_s});
    QCOMPARE(rig.host->status(), closeMessage::connectionFailed.toString() + hostStatus::readyForAnother);

    auto stranger = rig.connectPhone();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    rig.capture()->completeStart();
    QCOMPARE(rig.host->status(), hostStatus::streaming);
    stranger->deliverState(ConnectionState::Kind::failed); // closed already: heard by nobody
    rig.scheduler.advance(handshakeTimeout);
    QCOMPARE(rig.host->status(), hostStatus::streaming);
    QVERIFY(rig.host->isConnected());
}

void TestMacHost::aPhoneBackAtOnceIsNotRefused()
{
    Rig rig;
    rig.advertise();
    auto before = rig.connectAndStream();
    // The phone has gone and come back before its old connection's end has been read.
    before->peerEnded = true;
    auto after = rig.connectPhone();
    QVERIFY(after->calls.contains(u"start"_s));
    QVERIFY(before->calls.contains(u"cancel"_s));
    QVERIFY(!rig.host->isConnected());
    QCOMPARE(rig.host->status(), closeMessage::peerDisconnected.toString() + hostStatus::readyForAnother);

    after->deliverState(ConnectionState::Kind::ready);
    QVERIFY(rig.host->isConnected());
}

void TestMacHost::greetsAReadyPhone()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    QVERIFY(rig.host->isConnected());
    QCOMPARE(rig.host->status(), hostStatus::startingStream);

    const QList<Packet> sent = sentPackets(*phone);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).kind, PacketKind::hello);
    QCOMPARE(sent.at(0).payload,
             QByteArray(R"({"version":1,"name":"Studio","width":2560,"height":1440,)"
                        R"("hostID":"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B","supportsKeyboard":true})"));
    QCOMPARE(sent.at(1).kind, PacketKind::status);
    QCOMPARE(sent.at(1).payload,
             QByteArray(R"({"inputAllowed":true,"receivedInputCount":0,"permissionName":"Accessibility"})"));

    QCOMPARE(rig.capture()->startedDisplays, QList<QString>{rightMonitor.displayID});
    rig.capture()->completeStart();
    QCOMPARE(rig.host->status(), hostStatus::streaming);
}

void TestMacHost::reportsCaptureFailures_data()
{
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<QString>("expectedStatus");

    QTest::newRow("capture cannot start")
        << false << u"Couldn’t capture the screen: The display went away."_s + readyForAnother;
    QTest::newRow("running capture fails")
        << true << u"Screen capture stopped: The display went away."_s + readyForAnother;
}

void TestMacHost::reportsCaptureFailures()
{
    QFETCH(bool, whileRunning);
    QFETCH(QString, expectedStatus);

    Rig rig;
    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    const QPointer<FakeScreenCapture> capture = rig.capture();
    if (whileRunning) {
        capture->completeStart();
        capture->deliverError(u"The display went away."_s);
    } else {
        capture->completeStart(u"The display went away."_s);
    }
    QCOMPARE(rig.host->status(), expectedStatus);
    QVERIFY(!rig.host->isConnected());
    QVERIFY(phone->calls.contains(u"cancel"_s));
    QCOMPARE(capture->stopCount, 1);
    QVERIFY(!capture->onFrame && !capture->onError);

    // The next phone gets a fresh capture.
    auto next = rig.connectPhone();
    next->deliverState(ConnectionState::Kind::ready);
    QCOMPARE(rig.screen.captures.size(), 2);
}

void TestMacHost::stopsACaptureThatStartsTooLate()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectPhone();
    phone->deliverState(ConnectionState::Kind::ready);
    const QPointer<FakeScreenCapture> capture = rig.capture();
    rig.receive(*phone, PacketKind::hello, "not json"); // the phone is sent away before the capture runs
    const QString closeSentence = sessionClose::incompatible + readyForAnother;
    QCOMPARE(rig.host->status(), closeSentence);
    capture->completeStart();
    QCOMPARE(rig.host->status(), closeSentence);
    QCOMPARE(capture->stopCount, 2); // once by the close, once more by the late start
}

void TestMacHost::pacesFramesByAcknowledgement()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    const auto framesSent = [&] { return sentOfKind(*phone, PacketKind::frame); };

    rig.capture()->deliverFrame("frame 1");
    // The screen changes three times while the first frame is in flight.
    rig.capture()->deliverFrame("frame 2");
    rig.capture()->deliverFrame("frame 3");
    rig.capture()->deliverFrame("frame 4");
    QCOMPARE(framesSent(), (QList<Packet>{{PacketKind::frame, "frame 1"}}));

    // The acknowledgement brings the newest picture, and only it.
    rig.receive(*phone, PacketKind::frameAcknowledgement, "ignored");
    QCOMPARE(framesSent(), (QList<Packet>{{PacketKind::frame, "frame 1"}, {PacketKind::frame, "frame 4"}}));

    // A still screen: nothing is left to send.
    rig.receive(*phone, PacketKind::frameAcknowledgement, {});
    rig.receive(*phone, PacketKind::frameAcknowledgement, {}); // nothing outstanding: harmless
    QCOMPARE(framesSent().size(), 2);

    rig.capture()->deliverFrame("frame 5");
    QCOMPARE(framesSent().last(), (Packet{PacketKind::frame, "frame 5"}));
    QCOMPARE(framesSent().size(), 3);
}

void TestMacHost::actsOnAcknowledgementsAheadOfQueuedInput()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    rig.capture()->deliverFrame("frame 1");
    rig.capture()->deliverFrame("frame 2");

    // One read: a flood of moves, more than are ever kept waiting, then the acknowledgement.
    const QByteArray move =
        encodePacket(PacketKind::input, inputPayload({.action = RemoteInput::Action::move, .x = 1}));
    QByteArray read = move.repeated(HostSession::maximumQueuedInput + 50);
    read += encodePacket(PacketKind::frameAcknowledgement, {});
    phone->completeReceive({.content = read});
    QCOMPARE(sentOfKind(*phone, PacketKind::frame).size(), 2);
    QVERIFY(rig.events.posted.isEmpty());
    QVERIFY(phone->hasPendingReceive()); // reading goes on while the input is posted

    settle();
    QTRY_COMPARE(rig.host->receivedInputCount(), HostSession::maximumQueuedInput);
    QCOMPARE(rig.events.posted.size(), HostSession::maximumQueuedInput);
}

void TestMacHost::dropsAPhoneThatStopsAcknowledging()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();

    // No frame outstanding: a silent phone is not dropped.
    rig.clock.advance(60s);
    rig.host->checkHealth();
    QVERIFY(rig.host->isConnected());

    rig.capture()->deliverFrame("frame");
    rig.clock.advance(8000ms);
    rig.host->checkHealth();
    QVERIFY(rig.host->isConnected());
    QCOMPARE(sentOfKind(*phone, PacketKind::status).size(), 3); // on ready, then one per tick

    rig.clock.advance(100ms);
    rig.host->checkHealth();
    QVERIFY(!rig.host->isConnected());
    QCOMPARE(rig.host->status(), sessionClose::stoppedResponding + readyForAnother);
}

void TestMacHost::dropsAPhoneThatStopsReading()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    const auto framesSent = [&] { return sentOfKind(*phone, PacketKind::frame).size(); };

    // The phone acknowledges, but the first frame still waits to leave, and more besides.
    rig.capture()->deliverFrame("frame 1");
    phone->queuedByteCount = 7 + 100;
    rig.receive(*phone, PacketKind::frameAcknowledgement, {});
    rig.capture()->deliverFrame("frame 2");
    QCOMPARE(framesSent(), 1);

    // A queue that drains lets the kept frame go with the next tick.
    rig.clock.advance(5s);
    rig.host->checkHealth();
    QCOMPARE(framesSent(), 1);
    phone->queuedByteCount = 0;
    rig.host->checkHealth();
    QCOMPARE(sentOfKind(*phone, PacketKind::frame).last(), (Packet{PacketKind::frame, "frame 2"}));

    // One that stays full for more than 8 seconds ends the session.
    rig.receive(*phone, PacketKind::frameAcknowledgement, {});
    phone->queuedByteCount = 1'000'000;
    rig.capture()->deliverFrame("frame 3");
    for (int tick = 0; tick < 8; ++tick) {
        rig.clock.advance(1s);
        rig.host->checkHealth();
    }
    QVERIFY(rig.host->isConnected());
    QCOMPARE(framesSent(), 2);
    rig.clock.advance(100ms);
    rig.host->checkHealth();
    QVERIFY(!rig.host->isConnected());
    QCOMPARE(rig.host->status(), sessionClose::stoppedResponding + hostStatus::readyForAnother);
}

void TestMacHost::handlesThePhonesHello_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expectedName"); // empty: the session ends as incompatible

    const auto hello = [](const QString &name, qint64 version = 1) {
        return DesktopHello{.version = version, .name = name, .width = 390, .height = 844}.encode().value();
    };
    QByteArray padded = hello(u"Ada’s iPhone"_s);
    padded.insert(1, QByteArray(4096 - padded.size(), ' '));
    QTest::newRow("4096 bytes is accepted") << padded << u"Ada’s iPhone"_s;
    QTest::newRow("4097 bytes ends the session") << QByteArray(" ") + padded << QString();
    QTest::newRow("version 2 ends the session") << hello(u"Phone"_s, 2) << QString();
    QTest::newRow("undecodable ends the session") << QByteArray(R"({"version":1,"name":"Phone"})") << QString();
    QTest::newRow("a long name keeps its first 80 characters") << hello(QString(100, u'n')) << QString(80, u'n');
    const QString family = u"👨‍👩‍👧‍👦"_s; // seven code points, one character
    QTest::newRow("an emoji of several code points is one character")
        << hello(QString(79, u'a') + family + u"bc"_s) << QString(79, u'a') + family;
}

void TestMacHost::handlesThePhonesHello()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, expectedName);

    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    rig.receive(*phone, PacketKind::hello, payload);
    if (expectedName.isEmpty()) {
        QVERIFY(!rig.host->isConnected());
        QCOMPARE(rig.host->status(), sessionClose::incompatible + readyForAnother);
        QCOMPARE(rig.host->peerName(), u"iPhone or iPad"_s);
    } else {
        QVERIFY(rig.host->isConnected());
        QCOMPARE(rig.host->peerName(), expectedName);
    }
}

void TestMacHost::countsAndInjectsInput()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    const qsizetype statusesBefore = sentOfKind(*phone, PacketKind::status).size();

    QByteArray oversized = inputPayload({.action = RemoteInput::Action::scroll, .x = 0, .y = 1});
    oversized.insert(1, QByteArray(1025 - oversized.size(), ' '));
    rig.receive(*phone, PacketKind::input, oversized);
    rig.receive(*phone, PacketKind::input, R"({"action":"jump","x":0,"y":0})");
    QCOMPARE(rig.host->receivedInputCount(), 0);

    QByteArray limit = inputPayload({.action = RemoteInput::Action::scroll, .x = 0, .y = 2});
    limit.insert(1, QByteArray(1024 - limit.size(), ' '));
    rig.receive(*phone, PacketKind::input, limit);
    QCOMPARE(rig.host->receivedInputCount(), 1);
    QCOMPARE(rig.events.posted, (QList<InputEvent>{ScrollWheelEvent{2, 0}}));
    const QList<Packet> statuses = sentOfKind(*phone, PacketKind::status);
    QCOMPARE(statuses.size(), statusesBefore + 1); // the first input is answered at once
    QCOMPARE(HostControlStatus::decode(statuses.last().payload).value().receivedInputCount, 1);

    // Counted even when it cannot be posted; no further status until the next tick.
    rig.events.postEventAllowed = false;
    rig.receive(*phone, PacketKind::input, inputPayload({.action = RemoteInput::Action::leftClick}));
    QCOMPARE(rig.host->receivedInputCount(), 2);
    QCOMPARE(rig.events.posted.size(), 1);
    QCOMPARE(sentOfKind(*phone, PacketKind::status).size(), statusesBefore + 1);

    // Moves stay on the shared display, the right monitor.
    rig.events.postEventAllowed = true;
    rig.receive(*phone, PacketKind::input, inputPayload({.action = RemoteInput::Action::move, .x = -100, .y = 0}));
    QCOMPARE(rig.events.posted.last(),
             InputEvent(MouseEvent{MouseEventType::mouseMoved, QPointF(1920, 100), MouseButton::left, std::nullopt}));
}

void TestMacHost::stopSharingEndsTheSession()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    rig.receive(*phone, PacketKind::input, inputPayload({.action = RemoteInput::Action::buttonDown}));
    const QPointer<FakeScreenCapture> capture = rig.capture();

    rig.host->stopSharing();
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QVERIFY(!rig.host->isSharing() && !rig.host->isConnected());
    QCOMPARE(rig.host->pairingCode(), QString());
    QCOMPARE(rig.host->pairingServiceName(), std::nullopt);
    QCOMPARE(rig.host->pairingLink(), std::nullopt);
    QVERIFY(phone->calls.contains(u"cancel"_s));
    QCOMPARE(capture->stopCount, 1);
    QCOMPARE(rig.events.posted.last(),
             InputEvent(MouseEvent{MouseEventType::leftMouseUp, QPointF(2000, 100), MouseButton::left, 1}));

    // Safe again when nothing is running.
    rig.host->stopSharing();
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
}

void TestMacHost::resetsPairing_data()
{
    QTest::addColumn<std::optional<KeychainStatus>>("deleteStatus");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("expectedStatus");

    QTest::newRow("stored code deleted") << std::optional<KeychainStatus>() << true << hostStatus::pairingReset;
    QTest::newRow("nothing stored counts as deleted")
        << std::optional<KeychainStatus>() << false << hostStatus::pairingReset;
    QTest::newRow("deletion refused") << std::optional<KeychainStatus>(-25293) << true
                                      << u"Couldn’t access saved pairing: "_s;
}

void TestMacHost::resetsPairing()
{
    QFETCH(std::optional<KeychainStatus>, deleteStatus);
    QFETCH(bool, stored);
    QFETCH(QString, expectedStatus);

    Rig rig;
    rig.advertise();
    if (!stored)
        rig.store.removeItem();
    if (deleteStatus)
        rig.store.failNext(FakeSecureStore::Call::remove, *deleteStatus);
    rig.host->resetPairing();
    // Nothing changes until the keyring answers.
    QVERIFY(rig.host->isSharing());
    settle();
    QVERIFY(rig.host->status().startsWith(expectedStatus));
    QCOMPARE(rig.host->isSharing(), bool(deleteStatus)); // a refused deletion keeps sharing
    QCOMPARE(rig.store.item().has_value(), stored && deleteStatus);
}

void TestMacHost::reactsToPermissionChanges()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    rig.receive(*phone, PacketKind::input, inputPayload({.action = RemoteInput::Action::buttonDown}));
    const qsizetype statusesBefore = sentOfKind(*phone, PacketKind::status).size();

    // A flip undone before the next check is never noticed.
    rig.events.postEventAllowed = false;
    rig.events.postEventAllowed = true;
    rig.host->refreshPermissions();
    QCOMPARE(sentOfKind(*phone, PacketKind::status).size(), statusesBefore);

    // Revoked during a drag: the button goes up and the phone hears at once.
    rig.events.postEventAllowed = false;
    rig.host->refreshPermissions();
    QVERIFY(!rig.host->inputPermission());
    QCOMPARE(rig.events.posted.last(),
             InputEvent(MouseEvent{MouseEventType::leftMouseUp, QPointF(2000, 100), MouseButton::left, 1}));
    const QList<Packet> statuses = sentOfKind(*phone, PacketKind::status);
    QCOMPARE(statuses.size(), statusesBefore + 1);
    QVERIFY(!HostControlStatus::decode(statuses.last().payload).value().inputAllowed);

    // A change of screen recording alone sends nothing.
    rig.events.screenCaptureAllowed = false;
    rig.host->refreshPermissions();
    QVERIFY(!rig.host->screenPermission());
    QCOMPARE(sentOfKind(*phone, PacketKind::status).size(), statusesBefore + 1);
}

void TestMacHost::checksPermissionsEverySecondUntilQuit()
{
    Rig rig;
    auto *timer = rig.host->findChild<QTimer *>(u"permissionTimer"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->intervalAsDuration(), 1000ms);

    // A tick reads both permissions again.
    rig.events.postEventAllowed = false;
    rig.events.screenCaptureAllowed = false;
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QVERIFY(!rig.host->inputPermission());
    QVERIFY(!rig.host->screenPermission());

    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QVERIFY(!timer->isActive());
}

void TestMacHost::aPhoneLeavingMidDragReleasesTheButton_data()
{
    QTest::addColumn<bool>("streamEnds");
    QTest::newRow("the phone ends its stream") << true;
    QTest::newRow("the connection fails") << false;
}

void TestMacHost::aPhoneLeavingMidDragReleasesTheButton()
{
    QFETCH(bool, streamEnds);
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    rig.receive(*phone, PacketKind::input, inputPayload({.action = RemoteInput::Action::buttonDown}));
    const qsizetype postedBefore = rig.events.posted.size();

    if (streamEnds)
        phone->completeReceive({.isComplete = true});
    else
        phone->deliverState(ConnectionState::Kind::failed, NetworkError{.description = u"Connection reset"_s});
    settle();
    QVERIFY(!rig.host->isConnected());
    QCOMPARE(rig.events.posted.size(), postedBefore + 1);
    QCOMPARE(rig.events.posted.last(),
             InputEvent(MouseEvent{MouseEventType::leftMouseUp, QPointF(2000, 100), MouseButton::left, 1}));

    // Released once: the next phone starts with nothing held.
    auto next = rig.connectAndStream();
    rig.receive(*next, PacketKind::input, inputPayload({.action = RemoteInput::Action::buttonUp}));
    QCOMPARE(rig.events.posted.size(), postedBefore + 1);
}

void TestMacHost::namesTheControlPermission_data()
{
    QTest::addColumn<QVersionNumber>("version");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not macOS") << QVersionNumber() << u"Accessibility"_s;
    QTest::newRow("26.4") << QVersionNumber(26, 4) << u"Accessibility"_s;
    QTest::newRow("27.0") << QVersionNumber(27, 0) << u"Device Control and Data Access"_s;
    QTest::newRow("27") << QVersionNumber(27) << u"Device Control and Data Access"_s;
    QTest::newRow("28.1") << QVersionNumber(28, 1) << u"Device Control and Data Access"_s;
}

void TestMacHost::namesTheControlPermission()
{
    QFETCH(QVersionNumber, version);
    QFETCH(QString, expected);
    QCOMPARE(controlPermissionName(version), expected);
}

void TestMacHost::showsOneWindow()
{
    Rig rig;
    rig.windowVisible = false;
    rig.host->showMainWindow();
    QCOMPARE(rig.windowsMade, 0); // the work runs from the main loop
    settle();
    QCOMPARE(rig.windowsMade, 1);
    QVERIFY(!rig.preferences.values.contains(u"Pellomark.hasShownSetup"_s));

    Rig visible;
    visible.host->showMainWindow();
    visible.host->showMainWindow();
    settle();
    QCOMPARE(visible.windowsMade, 1);
    QCOMPARE(visible.broughtToFront, 2);
    QCOMPARE(visible.preferences.values.value(u"Pellomark.hasShownSetup"_s), QVariant(true));

    visible.host->revealAppInFinder();
    QCOMPARE(visible.workspace.revealed, QStringList{QCoreApplication::applicationFilePath()});
}

void TestMacHost::opensPrivacySettingsAtTheAnchor()
{
    Rig rig;
    rig.host->openPrivacySettings(u"Privacy_ScreenCapture"_s); // the desktop has no link: nothing opens
    QVERIFY(rig.workspace.opened.isEmpty());

    rig.workspace.settingsLink = QUrl(u"settings:privacy"_s);
    rig.host->openPrivacySettings(u"Privacy_Accessibility"_s);
    QCOMPARE(rig.workspace.opened, QList<QUrl>{QUrl(u"settings:privacy?Privacy_Accessibility"_s)});
}

void TestMacHost::handlesTheLaunchOnce_data()
{
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("expectedWindowShows");
    QTest::addColumn<bool>("expectSharing");

    QTest::newRow("opened by the person, all set up") << false << true << true << 1 << true;
    QTest::newRow("at login, all set up: silent") << true << true << true << 0 << true;
    QTest::newRow("at login without device control: window twice") << true << true << false << 2 << true;
    QTest::newRow("at login without screen recording: waits") << true << false << true << 2 << false;
}

void TestMacHost::handlesTheLaunchOnce()
{
    QFETCH(bool, atLogin);
    QFETCH(bool, screen);
    QFETCH(bool, input);
    QFETCH(int, expectedWindowShows);
    QFETCH(bool, expectSharing);

    Rig rig;
    rig.preferences.values.insert(u"Pellomark.hasShownSetup"_s, true);
    rig.events.screenCaptureAllowed = screen;
    rig.events.postEventAllowed = input;
    rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
    rig.host = rig.makeHost();

    rig.host->applicationDidFinishLaunching(atLogin);
    rig.host->applicationDidFinishLaunching(atLogin); // a second report changes nothing
    settle();

    QCOMPARE(rig.broughtToFront, expectedWindowShows);
    QCOMPARE(rig.loginItem.calls().size(), 1);
    QCOMPARE(rig.events.screenCaptureRequests + rig.events.postEventRequests, 0); // never prompts
    QCOMPARE(rig.listeners.size(), expectSharing ? 1 : 0);
    if (!expectSharing)
        QCOMPARE(rig.host->status(), hostStatus::finishSetup);
}

void TestMacHost::startsOnceScreenRecordingIsGranted()
{
    Rig rig;
    rig.events.screenCaptureAllowed = false;
    rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
    rig.host = rig.makeHost();
    rig.host->applicationDidFinishLaunching(true);
    settle();
    QVERIFY(rig.listeners.isEmpty());

    rig.events.screenCaptureAllowed = true;
    rig.host->refreshPermissions(); // the next tick of the permission timer
    settle();
    QCOMPARE(rig.listeners.size(), 1);
}

void TestMacHost::followsTheAutomaticStartSetting()
{
    Rig rig;
    rig.events.screenCaptureAllowed = false;
    rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
    rig.host = rig.makeHost();
    rig.host->applicationDidFinishLaunching(false);
    settle();

    // Switched off while waiting: granting Screen Recording later starts nothing.
    rig.host->startup().setStartSharingAutomatically(false);
    settle();
    rig.events.screenCaptureAllowed = true;
    rig.host->refreshPermissions();
    settle();
    QVERIFY(rig.listeners.isEmpty());

    // Switched on again: the automatic start runs at once.
    rig.host->startup().setStartSharingAutomatically(true);
    settle();
    QCOMPARE(rig.listeners.size(), 1);

    // On while sharing is already on: nothing new, and no window with both permissions.
    rig.listener().deliverState(ListenerState::Kind::ready);
    const int shown = rig.broughtToFront;
    rig.host->startup().setStartSharingAutomatically(false);
    rig.host->startup().setStartSharingAutomatically(true);
    settle();
    QCOMPARE(rig.listeners.size(), 1);
    QCOMPARE(rig.broughtToFront, shown);
}

void TestMacHost::stopsEverythingAtQuit()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QVERIFY(!rig.host->isSharing());
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QVERIFY(rig.listener().calls.contains(u"cancel"_s));
    QVERIFY(phone->calls.contains(u"cancel"_s));
}

void TestMacHost::lateCallbacksAfterTheHostIsGoneDoNothing()
{
    Rig rig;
    rig.advertise();
    auto phone = rig.connectAndStream();
    FakeListenerProbe listener = rig.listener();
    const QPointer<FakeScreenCapture> capture = rig.capture();
    const auto onFrame = capture->onFrame;
    rig.host->showMainWindow();
    rig.host->startSharing(true);

    rig.host.reset();
    listener.deliverState(ListenerState::Kind::ready);
    listener.deliverServiceName(u"Late"_s);
    auto refused = std::make_shared<FakeConnectionProbe>();
    listener.deliverConnection(std::make_unique<FakeNetworkConnection>(refused));
    QVERIFY(refused->calls.contains(u"cancel"_s));
    onFrame("late frame");
    settle(); // the queued window and start work
    QCOMPARE(rig.windowsMade, 0);
}

QTEST_GUILESS_MAIN(TestMacHost)
#include "tst_machost.moc"
