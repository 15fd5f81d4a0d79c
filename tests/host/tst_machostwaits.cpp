// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the host does while the desktop's grant, the keyring, the desktop's names or the DNS-SD
// daemon keep it waiting: the start goes on waiting without ending, says when the keyring wants
// unlocking, gives up after a minute, and ends at once when sharing is stopped; what the desktop
// granted lasts as long as sharing; a lost advertisement is said and mended.

#include "tests/host/HostRig.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString keyringMissing = u"Couldn’t access saved pairing: No keyring is running in this session."_s;

// The keyring waits the start goes through: the load, and with no code stored, the save.
enum class Wait { load, save };

Rig &withWait(Rig &rig, Wait wait)
{
    if (wait == Wait::save)
        rig.store.removeItem();
    return rig;
}

// Lets the start run up to the wait, with the keyring answering nothing until told.
void startUpTo(Rig &rig, Wait wait)
{
    rig.store.holdAnswers();
    rig.start();
    if (wait == Wait::save) {
        // Nothing stored: the load's answer brings the save.
        rig.store.answerHeld();
        settle();
    }
}

} // namespace

Q_DECLARE_METATYPE(Wait)

class TestMacHostWaits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStartWaitsForTheDesktopsGrant();
    void aRefusedGrantEndsTheStart();
    void stoppingEndsAGrantWaitAtOnce();
    void theGrantLastsAsLongAsSharing_data();
    void theGrantLastsAsLongAsSharing();
    void theReadySentenceSaysTheDesktopWillAskAgain_data();
    void theReadySentenceSaysTheDesktopWillAskAgain();
    void aKeyringWaitKeepsTheStartGoing_data();
    void aKeyringWaitKeepsTheStartGoing();
    void stoppingEndsAKeyringWaitAtOnce_data();
    void stoppingEndsAKeyringWaitAtOnce();
    void aLockedKeyringIsSaid();
    void aKeyringSilentForAMinuteIsNoKeyring_data();
    void aKeyringSilentForAMinuteIsNoKeyring();
    void aResetWaitsForTheKeyringToo();
    void theAdvertisedNameWaitsForTheDesktopsNames();
    void aLostAdvertisementIsSaidAndMended();
    void theNetworkHostNameFollowsTheDesktop();
};

void TestMacHostWaits::theStartWaitsForTheDesktopsGrant()
{
    Rig rig;
    rig.screen.holdsGrant = true;
    rig.start();
    QVERIFY(rig.host->isStarting());
    QCOMPARE(rig.screen.displayQueries, 0);
    // A second start while the person is asked asks nothing more.
    rig.host->startSharing(true);
    settle();
    QCOMPARE(rig.screen.beginCount, 1);

    rig.screen.answerGrant();
    settle();
    QCOMPARE(rig.screen.displayQueries, 1);
    QCOMPARE(rig.listeners.size(), 1);
    QVERIFY(!rig.host->isStarting());
    rig.listener().deliverState(ListenerState::Kind::ready);
    QCOMPARE(rig.host->status(), readySentence);
    QCOMPARE(rig.screen.endCount, 0);
}

void TestMacHostWaits::aRefusedGrantEndsTheStart()
{
    Rig rig;
    rig.screen.holdsGrant = true;
    rig.start();
    rig.screen.answerGrant(u"You didn’t allow screen sharing."_s);
    settle();
    QCOMPARE(rig.host->status(), hostStatus::screenAccessFailed + u"You didn’t allow screen sharing."_s);
    QVERIFY(!rig.host->isStarting());
    QVERIFY(rig.listeners.isEmpty());
    QCOMPARE(rig.screen.displayQueries, 0);

    // Asking again is the person's call.
    rig.start();
    QCOMPARE(rig.screen.beginCount, 2);
    QVERIFY(rig.screen.grantPending());
}

void TestMacHostWaits::stoppingEndsAGrantWaitAtOnce()
{
    Rig rig;
    rig.screen.holdsGrant = true;
    rig.start();
    rig.host->stopSharing();
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QVERIFY(!rig.screen.grantPending());
    QVERIFY(rig.screen.endCount >= 1);

    rig.start();
    QVERIFY(rig.screen.grantPending());
    rig.screen.answerGrant();
    settle();
    QCOMPARE(rig.listeners.size(), 1);
}

void TestMacHostWaits::theGrantLastsAsLongAsSharing_data()
{
    QTest::addColumn<int>("ending");
    enum Ending { stopped, listenerFailed, keyringUnreadable, noDisplay, reset, quit };
    QTest::newRow("the person stops sharing") << int(stopped);
    QTest::newRow("the listener fails") << int(listenerFailed);
    QTest::newRow("the keyring cannot be read") << int(keyringUnreadable);
    QTest::newRow("no display is listed") << int(noDisplay);
    QTest::newRow("pairing is reset") << int(reset);
    QTest::newRow("the application quits") << int(quit);
}

void TestMacHostWaits::theGrantLastsAsLongAsSharing()
{
    QFETCH(int, ending);
    Rig rig;
    switch (ending) {
    case 2: rig.store.failNext(FakeSecureStore::Call::copyMatching, keychainStatus::notAvailable); break;
    case 3: rig.screen.displays = QList<CaptureDisplay>{}; break;
    default: rig.advertise(); break;
    }
    const int endedBefore = rig.screen.endCount;
    switch (ending) {
    case 0: rig.host->stopSharing(); break;
    case 1: rig.listener().deliverState(ListenerState::Kind::failed, NetworkError{u"Address already in use"_s}); break;
    case 2:
    case 3: rig.start(); break;
    case 4:
        rig.host->resetPairing();
        settle();
        break;
    case 5: rig.host->applicationWillTerminate(); break;
    }
    QVERIFY(!rig.host->isSharing());
    QCOMPARE(rig.screen.beginCount, 1);
    QVERIFY(rig.screen.endCount > endedBefore);
}

void TestMacHostWaits::theReadySentenceSaysTheDesktopWillAskAgain_data()
{
    QTest::addColumn<bool>("asksEachStart");
    QTest::addColumn<QString>("status");
    QTest::newRow("a desktop that remembers") << false << readySentence;
    QTest::newRow("a desktop that asks each time") << true << readySentence + hostStatus::asksEachStart;
}

void TestMacHostWaits::theReadySentenceSaysTheDesktopWillAskAgain()
{
    QFETCH(bool, asksEachStart);
    QFETCH(QString, status);
    Rig rig;
    rig.screen.asksEachStart = asksEachStart;
    rig.advertise();
    QCOMPARE(rig.host->status(), status);

    // Found again after the advertisement was lost, the sentence is the same.
    rig.listener().deliverServiceFailure(u"Daemon connection failed"_s);
    rig.listener().deliverServiceName(u"Studio"_s);
    QCOMPARE(rig.host->status(), status);
}

void TestMacHostWaits::aKeyringWaitKeepsTheStartGoing_data()
{
    QTest::addColumn<Wait>("wait");
    QTest::newRow("load") << Wait::load;
    QTest::newRow("save") << Wait::save;
}

void TestMacHostWaits::aKeyringWaitKeepsTheStartGoing()
{
    QFETCH(Wait, wait);
    Rig rig;
    QSignalSpy starting(rig.host.get(), &MacHost::isStartingChanged);
    startUpTo(withWait(rig, wait), wait);
    QVERIFY(rig.host->isStarting());
    QVERIFY(rig.listeners.isEmpty());
    // A second start changes nothing while the first waits.
    rig.host->startSharing(true);
    settle();
    QCOMPARE(starting.count(), 1);

    rig.store.holdAnswers(false);
    rig.store.answerHeld();
    settle();
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.listeners.size(), 1);
    QCOMPARE(starting.count(), 2);
}

void TestMacHostWaits::stoppingEndsAKeyringWaitAtOnce_data()
{
    aKeyringWaitKeepsTheStartGoing_data();
}

void TestMacHostWaits::stoppingEndsAKeyringWaitAtOnce()
{
    QFETCH(Wait, wait);
    Rig rig;
    startUpTo(withWait(rig, wait), wait);
    rig.host->stopSharing();
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QCOMPARE(rig.store.cancelledCount(), 1);

    // Whatever the keyring says afterwards belongs to nobody.
    rig.store.answerHeld();
    settle();
    QVERIFY(rig.listeners.isEmpty());
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);

    // And the person can start again at once.
    rig.store.holdAnswers(false);
    rig.start();
    QCOMPARE(rig.listeners.size(), 1);
}

void TestMacHostWaits::aLockedKeyringIsSaid()
{
    Rig rig;
    rig.store.askForUnlockNext();
    rig.start();
    QCOMPARE(rig.host->status(), hostStatus::waitingForKeyring);
    QVERIFY(rig.host->isStarting());

    rig.store.answerHeld();
    settle();
    rig.listener().deliverState(ListenerState::Kind::ready);
    QCOMPARE(rig.host->status(), readySentence);
}

void TestMacHostWaits::aKeyringSilentForAMinuteIsNoKeyring_data()
{
    aKeyringWaitKeepsTheStartGoing_data();
}

void TestMacHostWaits::aKeyringSilentForAMinuteIsNoKeyring()
{
    QFETCH(Wait, wait);
    Rig rig;
    startUpTo(withWait(rig, wait), wait);
    rig.scheduler.advance(MacHost::keyringTimeout - 1ms);
    QVERIFY(rig.host->isStarting());
    QCOMPARE(rig.host->status(), hostStatus::initial);

    rig.scheduler.advance(1ms);
    QCOMPARE(rig.host->status(), hostStatus::screenAccessFailed + keyringMissing);
    QVERIFY(!rig.host->isStarting());
    QCOMPARE(rig.store.cancelledCount(), 1);
    rig.store.answerHeld();
    settle();
    QVERIFY(rig.listeners.isEmpty());
}

void TestMacHostWaits::aResetWaitsForTheKeyringToo()
{
    Rig rig;
    rig.advertise();
    rig.store.askForUnlockNext();
    rig.host->resetPairing();
    settle();
    QCOMPARE(rig.host->status(), hostStatus::waitingForKeyring);
    QVERIFY(rig.host->isSharing());

    // Left unanswered, the reset fails as with no keyring, and sharing goes on with its code.
    rig.scheduler.advance(MacHost::keyringTimeout);
    QCOMPARE(rig.host->status(), keyringMissing);
    QVERIFY(rig.host->isSharing());
    QCOMPARE(rig.store.cancelledCount(), 1);

    // Answered, it stops sharing, whatever was asked meanwhile.
    rig.host->resetPairing();
    rig.host->stopSharing();
    rig.start();
    settle();
    QVERIFY(!rig.host->isSharing());
    QCOMPARE(rig.host->status(), hostStatus::pairingReset);
}

void TestMacHostWaits::theAdvertisedNameWaitsForTheDesktopsNames()
{
    Rig rig;
    rig.system.namesKnown = false;
    rig.system.name = u"studio"_s; // the kernel's name, all a desktop knows at first
    rig.start();
    QVERIFY(rig.host->isStarting());
    QVERIFY(rig.listeners.isEmpty());

    rig.system.name = u"Ada’s Studio"_s;
    rig.system.knowNames();
    settle();
    QCOMPARE(rig.advertised.last().name, u"Ada’s Studio"_s);
    QVERIFY(!rig.host->isStarting());

    // A stop while the names are read ends the start at once, and the names coming later start nothing.
    rig.host->stopSharing();
    rig.system.namesKnown = false;
    rig.start();
    rig.host->stopSharing();
    QVERIFY(!rig.host->isStarting());
    rig.system.knowNames();
    settle();
    QCOMPARE(rig.listeners.size(), 1);
}

void TestMacHostWaits::aLostAdvertisementIsSaidAndMended()
{
    Rig rig;
    rig.advertise();
    QVERIFY(rig.host->pairingLink());

    rig.listener().deliverServiceFailure(u"Daemon not running"_s);
    QCOMPARE(rig.host->status(), hostStatus::notDiscoverable + u"Daemon not running"_s);
    QCOMPARE(rig.host->status(),
             u"Sharing is on, but phones can’t find this computer on the network: Daemon not running"_s);
    QVERIFY(rig.host->isSharing());
    QCOMPARE(rig.host->pairingLink(), std::nullopt); // its QR would name a service no phone finds

    // Phones that know the address still get in, and their status stands while Avahi comes and goes.
    auto phone = rig.connectAndStream();
    QVERIFY(rig.host->isConnected());
    const QString phoneStatus = rig.host->status();
    rig.listener().deliverServiceName(u"Studio"_s);
    rig.listener().deliverServiceFailure(u"Daemon not running"_s);
    QCOMPARE(rig.host->status(), phoneStatus);
    phone->completeReceive({.isComplete = true});
    settle();
    QVERIFY(!rig.host->isConnected());

    rig.listener().deliverServiceName(u"Studio"_s);
    QCOMPARE(rig.host->status(), readySentence);
    QVERIFY(rig.host->pairingLink());
}

void TestMacHostWaits::theNetworkHostNameFollowsTheDesktop()
{
    Rig rig;
    QSignalSpy changed(rig.host.get(), &MacHost::networkHostNameChanged);
    rig.system.renameHost(u"studio-2.local"_s);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rig.host->networkHostName(), u"studio-2.local"_s);
}

QTEST_GUILESS_MAIN(TestMacHostWaits)
#include "tst_machostwaits.moc"
