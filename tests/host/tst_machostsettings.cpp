// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the host says when a preference can't be kept: the host identifier and the person's
// startup choices say so in the status, long enough to be read past the automatic start; what is
// only remembered for convenience stays quiet.

#include "tests/host/HostRig.h"

#include <QTest>

#include <functional>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString hostIDKey = u"Pellomark.hostID"_s;
const QString launchAtLoginKey = u"Pellomark.launchAtLogin"_s;
const QString startSharingKey = u"Pellomark.startSharingAutomatically"_s;
const QString configuredKey = u"Pellomark.loginItemConfigured"_s;
const QString hasShownSetupKey = u"Pellomark.hasShownSetup"_s;

const QString diskFull = u"The settings file “/home/ada/.config/org.tarnwick.Tarnwick/preferences.conf” can’t be "
                         u"written. Check that its folder is yours and the disk isn’t full."_s;
const QString notSaved = u"Couldn’t save settings: "_s + diskFull;

// A change the person makes in the startup settings panel, with what the login item answers.
using Change = std::function<void(Rig &)>;

// The listener the automatic start made, if any, reports ready and registered.
void letSharingBeReady(Rig &rig)
{
    settle();
    if (rig.listeners.isEmpty())
        return;
    rig.listener().deliverState(ListenerState::Kind::ready);
    rig.listener().deliverServiceName(u"Studio"_s);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestMacHostSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anUnkeptChoiceIsSaid_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<bool>("startsAutomatically");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("startsSharing");

        QTest::newRow("launch at login switched on") << launchAtLoginKey << true << Change([](Rig &rig) {
            rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
            rig.host->startup().setLaunchAtLogin(true);
        }) << false;
        QTest::newRow("launch at login switched off") << launchAtLoginKey << true << Change([](Rig &rig) {
            rig.loginItem.currentStatus = loginItemStatus::enabled;
            rig.loginItem.scriptUnregister({.statusAfter = loginItemStatus::notRegistered});
            rig.host->startup().setLaunchAtLogin(false);
        }) << false;
        QTest::newRow("launch at login, its set-up mark unkept") << configuredKey << true << Change([](Rig &rig) {
            rig.loginItem.currentStatus = loginItemStatus::enabled;
            rig.host->startup().setLaunchAtLogin(true);
        }) << false;
        QTest::newRow("automatic start switched off")
            << startSharingKey << true
            << Change([](Rig &rig) { rig.host->startup().setStartSharingAutomatically(false); }) << false;
        QTest::newRow("automatic start switched on, and the start it makes leaves the sentence")
            << startSharingKey << false
            << Change([](Rig &rig) { rig.host->startup().setStartSharingAutomatically(true); }) << true;
    }

    void anUnkeptChoiceIsSaid()
    {
        QFETCH(QString, failingKey);
        QFETCH(bool, startsAutomatically);
        QFETCH(Change, change);
        QFETCH(bool, startsSharing);

        Rig rig;
        rig.preferences.values.insert(startSharingKey, startsAutomatically);
        rig.preferences.failingWrites.insert(failingKey, diskFull);
        rig.host = rig.makeHost();

        change(rig);
        letSharingBeReady(rig);
        QCOMPARE(rig.host->status(), notSaved);
        QCOMPARE(rig.host->isSharing(), startsSharing);
    }

    void anUnkeptHostIDIsSaidPastTheLaunch_data()
    {
        QTest::addColumn<bool>("screenRecording");

        QTest::newRow("at login with setup done: the window shows, the ready sentence gives way") << true;
        QTest::newRow("without Screen Recording: the finish-setup sentence gives way") << false;
    }

    void anUnkeptHostIDIsSaidPastTheLaunch()
    {
        QFETCH(bool, screenRecording);

        Rig rig;
        rig.preferences.values.remove(hostIDKey);
        rig.preferences.values.insert(hasShownSetupKey, true);
        rig.preferences.failingWrites.insert(hostIDKey, diskFull);
        rig.events.screenCaptureAllowed = screenRecording;
        rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
        rig.host = rig.makeHost();
        QCOMPARE(rig.host->status(), notSaved);

        // A launch at login that would be silent shows the window, so the sentence is read.
        rig.host->applicationDidFinishLaunching(true);
        settle();
        QCOMPARE(rig.broughtToFront, screenRecording ? 1 : 2);
        QCOMPARE(rig.host->status(), notSaved);
        if (!screenRecording) {
            rig.events.screenCaptureAllowed = true;
            rig.host->refreshPermissions();
        }
        letSharingBeReady(rig);
        QVERIFY(rig.host->isSharing());
        QCOMPARE(rig.host->status(), notSaved);

        // This run goes on with the identifier it made: the phone that pairs now reaches it.
        const QString made = rig.preferences.values.value(hostIDKey).toString();
        QCOMPARE(rig.host->hostID(), made);
        QCOMPARE(rig.advertised.last().txtRecord, (QList<std::pair<QString, QString>>{{u"id"_s, made}}));
        QVERIFY(rig.host->pairingLink().has_value());

        // Once sharing has stopped the person has had it; the next start says ready again.
        rig.host->stopSharing();
        QCOMPARE(rig.host->status(), hostStatus::sharingOff);
        rig.start();
        letSharingBeReady(rig);
        QCOMPARE(rig.host->status(), readySentence);
    }

    void convenienceWritesStayQuiet()
    {
        Rig rig;
        rig.preferences.values.insert(startSharingKey, false);
        rig.preferences.failingWrites.insert(hasShownSetupKey, diskFull);
        rig.preferences.failingWrites.insert(configuredKey, diskFull);
        rig.loginItem.scriptRegister({.statusAfter = loginItemStatus::enabled});
        rig.host = rig.makeHost();

        rig.host->applicationDidFinishLaunching(false);
        settle();
        QVERIFY(rig.preferences.values.contains(hasShownSetupKey));
        QVERIFY(rig.preferences.values.contains(configuredKey));
        QCOMPARE(rig.host->status(), hostStatus::initial);
    }
};

QTEST_GUILESS_MAIN(TestMacHostSettings)
#include "tst_machostsettings.moc"
