// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// MacHost on the wlroots backends of headless sway (scripts/with-wayland sway), a TLS listener on
// loopback, and tarnwick-connect as the phone in a process of its own. wayland_input_log, a real
// fullscreen client, is the witness of what the phone's input does and changes the screen on demand.

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrEventServices.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCaptureService.h"
#include "tests/e2e/SessionRig.h"
#include "tests/wayland/InputLog.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timeout = 15'000;
const QString ready = hostStatus::readyForAnother;

// A host sharing the compositor's output, made as the program makes its backends: the input
// side before the session's connection is watched.
struct WlrootsBackends {
    std::shared_ptr<WaylandConnection> session = WaylandConnection::open({}).value();
    WlrEventServices events{session, 400ms};
    WlrScreenCaptureService screen{session};

    WlrootsBackends() { session->watch({}); }
};
struct DesktopHost : WlrootsBackends, SessionHost {
    DesktopHost() : SessionHost(events, screen) {}
};

// Until no frame has come for half a second, which a capture that copied without waiting for
// damage never reaches.
bool settles(const QList<QImage> &frames)
{
    qsizetype seen = -1;
    return QTest::qWaitFor(
        [&] {
            if (std::exchange(seen, frames.size()) == frames.size()) {
                return true;
            }
            QTest::qWait(500);
            return false;
        },
        timeout);
}

} // namespace

class TestWlrootsDesktopSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesComeAtTheirSizeWhenTheScreenChanges();
    void inputReachesDesktopApplications_data();
    void inputReachesDesktopApplications();
    void typingTypesThePersonsLayout();
    // Last: it ends the compositor.
    void theCompositorStoppingEndsTheSession();
};

void TestWlrootsDesktopSession::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("TARNWICK_TEST_COMPOSITOR_PID"),
             "not inside scripts/with-wayland sway");
}

void TestWlrootsDesktopSession::framesComeAtTheirSizeWhenTheScreenChanges()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    ManualPhone phone(desktop.host->listenerPort(), ManualPhone::Acknowledging::everyFrame);
    QTRY_VERIFY_WITH_TIMEOUT(!phone.frames.isEmpty(), timeout);
    QCOMPARE(desktop.host->status(), hostStatus::streaming);
    QVERIFY(phone.hello);
    QCOMPARE(phone.hello->width, 1920);
    QCOMPARE(phone.hello->height, 1080);

    // Acknowledged and still, the screen owes the phone nothing; a change brings a frame.
    QVERIFY(settles(phone.frames));
    const qsizetype still = phone.frames.size();
    QTest::qWait(600);
    QCOMPARE(phone.frames.size(), still);
    client.changeColour();
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), still + 1, timeout);
    for (const QImage &frame : std::as_const(phone.frames)) {
        QCOMPARE(frame.size(), QSize(1440, 810));
    }
}

void TestWlrootsDesktopSession::inputReachesDesktopApplications_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("received");

    // The pointer starts at the output's centre, 960,540, where the host believes it is.
    QTest::newRow("move") << QStringList{u"move:100,50"_s} << QStringList{u"motion 1130 625"_s};
    QTest::newRow("move past the far corner") << QStringList{u"move:2000,2000"_s} << QStringList{u"motion 1919 1079"_s};
    QTest::newRow("left click") << QStringList{u"leftClick"_s}
                                << QStringList{u"button 272 pressed"_s, u"button 272 released"_s};
    QTest::newRow("right click") << QStringList{u"rightClick"_s}
                                 << QStringList{u"button 273 pressed"_s, u"button 273 released"_s};
    QTest::newRow("drag") << QStringList{u"buttonDown"_s, u"move:100,20"_s, u"buttonUp"_s}
                          << QStringList{u"button 272 pressed"_s, u"motion 1130 574"_s, u"button 272 released"_s};
    // 50 pixels make a wheel step; what is left over waits for the next scroll.
    QTest::newRow("scroll down") << QStringList{u"scroll:0,-60"_s, u"scroll:0,-40"_s}
                                 << QStringList{u"axis_discrete vertical 1"_s, u"axis vertical 15"_s,
                                                u"axis_discrete vertical 1"_s, u"axis vertical 15"_s};
    QTest::newRow("scroll left") << QStringList{u"scroll:75,0"_s}
                                 << QStringList{u"axis_discrete horizontal -1"_s, u"axis horizontal -15"_s};
    QTest::newRow("key with shift") << QStringList{u"key:0:shift"_s}
                                    << QStringList{u"key 42 pressed"_s, u"key 30 pressed"_s, u"text A"_s,
                                                   u"key 30 released"_s, u"key 42 released"_s};
    QTest::newRow("return") << QStringList{u"key:36"_s} << QStringList{u"key 28 pressed"_s, u"key 28 released"_s};
}

void TestWlrootsDesktopSession::inputReachesDesktopApplications()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, received);

    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    DesktopHost desktop;
    QVERIFY(client.waitForKeymap(u"English (US)"_s));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    // The compositor's pointer where the host believes it is, seen there by the client.
    // The client may have seen it enter there already, so it goes elsewhere first.
    desktop.events.post(MouseEvent{MouseEventType::mouseMoved, {10, 10}, MouseButton::left, std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 10 10"_s), timeout);
    client.clear();
    desktop.events.post(MouseEvent{MouseEventType::mouseMoved, {960, 540}, MouseButton::left, std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 960 540"_s), timeout);
    client.clear();

    QStringList arguments;
    for (const QString &input : inputs)
        arguments += {u"--input"_s, input};
    Phone phone(desktop.host->listenerPort(), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY2(phone.endedWell(), qPrintable(phone.errors()));
    QCOMPARE(desktop.host->receivedInputCount(), inputs.size());
    QTRY_COMPARE_WITH_TIMEOUT(client.input().join(u"; "_s), received.join(u"; "_s), timeout);
}

void TestWlrootsDesktopSession::typingTypesThePersonsLayout()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    // sway has no keyboard of its own here: the session's XKB defaults are the person's layout.
    qputenv("XKB_DEFAULT_LAYOUT", "de");
    DesktopHost desktop;
    QVERIFY(client.waitForKeymap(u"German"_s));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);

    // Mac key codes by position: Z, Y, ;, ', the ISO key; then shift 2 and right Option (AltGr) Q.
    Phone phone(desktop.host->listenerPort(),
                {u"--input"_s, u"key:6"_s, u"--input"_s, u"key:16"_s, u"--input"_s, u"key:41"_s, u"--input"_s,
                 u"key:39"_s, u"--input"_s, u"key:10"_s, u"--input"_s, u"key:19:shift"_s});
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY2(phone.endedWell(), qPrintable(phone.errors()));
    QTRY_COMPARE_WITH_TIMEOUT(client.input().filter(u"text "_s).join(QString()).remove(u"text "_s), u"yzöä<\""_s,
                              timeout);
}

void TestWlrootsDesktopSession::theCompositorStoppingEndsTheSession()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);

    QVERIFY(::kill(qEnvironmentVariable("TARNWICK_TEST_COMPOSITOR_PID").toInt(), SIGTERM) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->status().startsWith(sessionClose::captureStopped), timeout);
    const QString lost = u"The connection to the Wayland display “%1” was lost."_s.arg(desktop.session->displayName());
    QCOMPARE(desktop.host->status(), sessionClose::captureStopped + lost + ready);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
}

QTEST_GUILESS_MAIN(TestWlrootsDesktopSession)
#include "tst_wlrootsdesktopsession.moc"
