// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// MacHost on GNOME's backends: headless mutter with PipeWire (scripts/with-wayland mutter), its
// remote-desktop and screen-cast API on the session bus, a TLS listener on loopback, tarnwick-connect
// or a phone in the test's hands (which stays until the input has arrived), and a fullscreen
// client of our own as the witness of input.
// Ending the compositor is the last test: nothing runs after it.

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterEventServices.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterScreenCaptureService.h"
#include "tests/e2e/SessionRig.h"
#include "tests/wayland/InputLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <utility>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timeout = 15'000;
const QString ready = hostStatus::readyForAnother;

// A host sharing mutter's one virtual monitor, Meta-0 (1920×1080).
struct MutterBackends {
    std::shared_ptr<MutterDesktop> mutter;
    MutterEventServices events{mutter, 500ms};
    MutterScreenCaptureService screen{mutter};
};
// Watched as the program watches it: what ends GNOME's side stops sharing.
struct DesktopHost : MutterBackends, SessionHost {
    explicit DesktopHost(std::shared_ptr<MutterDesktop> desktop)
        : MutterBackends{std::move(desktop)}, SessionHost(events, screen)
    {
        mutter->watchSharing(*host, [this](const QString &description) { host->handleSharingGrantEnded(description); });
    }
};

// What the client logs of pointer, buttons, wheel steps and keys, in order.
QStringList pointerAndKeys(const InputLog &client)
{
    QStringList input;
    for (const QString &line : client.lines()) {
        if (line.startsWith(u"motion "_s) || line.startsWith(u"button "_s) || line.startsWith(u"axis_discrete "_s) ||
            line.startsWith(u"key "_s))
            input.append(line);
    }
    return input;
}

// The remote-desktop sessions GNOME has open, by object path.
QStringList remoteDesktopSessions()
{
    const QString root = u"/org/gnome/Mutter/RemoteDesktop/Session"_s;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        u"org.gnome.Mutter.RemoteDesktop"_s, root, u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s));
    QStringList paths;
    const QString xml = answer.arguments().value(0).toString();
    static const QRegularExpression node(u"<node name=\"([^\"]+)\""_s);
    for (QRegularExpressionMatchIterator found = node.globalMatch(xml); found.hasNext();)
        paths.append(root + u'/' + found.next().captured(1));
    return paths;
}

// What the host says, and the phone hears, once GNOME's side ended: sharing is off.
void verifySharingStopped(const DesktopHost &desktop, const QStringList &statuses, const QStringList &descriptions)
{
    const QString stopped = desktop.host->status();
    QVERIFY(!desktop.host->isSharing());
    QVERIFY2(
        std::any_of(descriptions.begin(), descriptions.end(),
                    [&](const QString &description) { return stopped == sessionClose::captureStopped + description; }),
        qUtf8Printable(stopped));
    QCOMPARE(statuses, (QStringList{stopped + ready, hostStatus::sharingOff, stopped}));
}

bool near(const QColor &shown, const QColor &expected)
{
    // JPEG moves a flat colour by a step or two.
    return qAbs(shown.red() - expected.red()) <= 8 && qAbs(shown.green() - expected.green()) <= 8 &&
           qAbs(shown.blue() - expected.blue()) <= 8;
}

} // namespace

class TestMutterSession : public QObject {
    Q_OBJECT
    std::shared_ptr<MutterDesktop> m_mutter;
    std::unique_ptr<InputLog> m_client;

private Q_SLOTS:
    void initTestCase();
    void framesDecodeAtTheMonitorsSizeAndOnlyOnChange();
    void theLastOfQuickChangesArrives();
    void inputReachesTheClient_data();
    void inputReachesTheClient();
    void stoppingSharingEndsGnomesSession();
    void gnomeClosingTheSessionStopsSharing();
    void theCompositorGoingAwayEndsTheSession();
};

void TestMutterSession::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("TARNWICK_TEST_COMPOSITOR_PID"), "not inside scripts/with-wayland mutter");
    m_mutter = std::make_shared<MutterDesktop>(QDBusConnection::sessionBus());
    QCOMPARE(m_mutter->probe(), std::nullopt);
    QVERIFY(m_mutter->isAvailable());
    const Result<QList<CaptureDisplay>, QString> &displays = m_mutter->displayConfig().displays();
    QVERIFY(displays);
    QCOMPARE(displays.value(), (QList<CaptureDisplay>{{u"Meta-0"_s, QRect(0, 0, 1920, 1080)}}));

    m_client = std::make_unique<InputLog>();
    QTRY_VERIFY_WITH_TIMEOUT(m_client->lines().contains(u"ready 1920 1080"_s), timeout);
}

void TestMutterSession::framesDecodeAtTheMonitorsSizeAndOnlyOnChange()
{
    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    ManualPhone phone(desktop.host->listenerPort());
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), 1, timeout);
    QVERIFY(phone.hello);
    QCOMPARE(phone.hello->width, 1920);
    QCOMPARE(phone.hello->height, 1080);
    QCOMPARE(phone.frames.first().size(), QSize(1440, 810));

    // The session's first pointer event changes the client's colour once, as late as a loaded
    // machine makes it; after that the screen stands still, and acknowledged, the phone is owed
    // nothing: no frame comes for 600 ms, which frames sent without a change would never allow.
    qsizetype seen = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            phone.acknowledge();
            if (std::exchange(seen, phone.frames.size()) == phone.frames.size()) {
                return true;
            }
            QTest::qWait(600);
            return false;
        },
        timeout));
    const qsizetype still = phone.frames.size();

    // A change reaches the phone, and stillness follows.
    const QColor before = phone.frames.last().pixelColor(100, 100);
    m_client->changeColour();
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), still + 1, timeout);
    QVERIFY2(!near(phone.frames.last().pixelColor(100, 100), before), qPrintable(before.name()));
    phone.acknowledge();
    QTest::qWait(500);
    QCOMPARE(phone.frames.size(), still + 1);
}

void TestMutterSession::theLastOfQuickChangesArrives()
{
    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    QColor last;
    {
        ManualPhone phone(desktop.host->listenerPort(), ManualPhone::Acknowledging::everyFrame);
        QTRY_VERIFY_WITH_TIMEOUT(!phone.frames.isEmpty(), timeout);
        QTest::qWait(500);
        // Faster than fifteen a second, just after a frame: GNOME sends no more images a second
        // than the phone gets, and must still send the last change once the interval is over.
        const qsizetype before = phone.frames.size();
        m_client->changeColour();
        QTRY_VERIFY_WITH_TIMEOUT(phone.frames.size() > before, timeout);
        for (int change = 0; change < 3; ++change) {
            QTest::qWait(15);
            m_client->changeColour();
        }
        // Once no frame has come for a second: a loaded machine may bring the last change late.
        qsizetype seen = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (std::exchange(seen, phone.frames.size()) == phone.frames.size()) {
                    return true;
                }
                QTest::qWait(1000);
                return false;
            },
            timeout));
        last = phone.frames.last().pixelColor(100, 100);
    }
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->status().endsWith(ready), timeout);
    // A phone that comes now is sent the screen as it is.
    ManualPhone witness(desktop.host->listenerPort());
    QTRY_VERIFY_WITH_TIMEOUT(!witness.frames.isEmpty(), timeout);
    const QColor shown = witness.frames.first().pixelColor(100, 100);
    QVERIFY2(near(last, shown), qPrintable(last.name() + u" against "_s + shown.name()));
}

void TestMutterSession::inputReachesTheClient_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("received");

    // Each host starts with the pointer at the monitor's centre, 960,540. Buttons go down and up
    // where the pointer is moved first.
    QTest::newRow("move") << QStringList{u"move:10,-5"_s} << QStringList{u"motion 977 532"_s};
    QTest::newRow("left click") << QStringList{u"leftClick"_s}
                                << QStringList{u"motion 960 540"_s, u"button 272 pressed"_s, u"motion 960 540"_s,
                                               u"button 272 released"_s};
    QTest::newRow("right click") << QStringList{u"rightClick"_s}
                                 << QStringList{u"motion 960 540"_s, u"button 273 pressed"_s, u"motion 960 540"_s,
                                                u"button 273 released"_s};
    QTest::newRow("drag") << QStringList{u"buttonDown"_s, u"move:100,20"_s, u"buttonUp"_s}
                          << QStringList{u"motion 960 540"_s, u"button 272 pressed"_s, u"motion 1130 574"_s,
                                         u"motion 1130 574"_s, u"button 272 released"_s};
    // 50 pixels make a wheel step; what is left over waits for the next scroll. The Mac's
    // negative wheel scrolls down, which Wayland's positive steps do.
    QTest::newRow("scroll down") << QStringList{u"scroll:0,-60"_s, u"scroll:0,-40"_s}
                                 << QStringList{u"axis_discrete vertical 1"_s, u"axis_discrete vertical 1"_s};
    QTest::newRow("scroll left") << QStringList{u"scroll:75,0"_s} << QStringList{u"axis_discrete horizontal -1"_s};
    // Left shift 42, a 30, return 28, by position.
    QTest::newRow("shifted key") << QStringList{u"key:0:shift"_s}
                                 << QStringList{u"key 42 pressed"_s, u"key 30 pressed"_s, u"key 30 released"_s,
                                                u"key 42 released"_s};
    QTest::newRow("return") << QStringList{u"key:36"_s} << QStringList{u"key 28 pressed"_s, u"key 28 released"_s};
}

void TestMutterSession::inputReachesTheClient()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, received);

    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    m_client->clear();

    // Sent at once, as a phone may tap before its first frame: GNOME gets it once the session's
    // devices are set up.
    ManualPhone phone(desktop.host->listenerPort());
    QTRY_VERIFY_WITH_TIMEOUT(phone.hello.has_value(), timeout);
    for (const QString &input : inputs)
        phone.sendInput(input);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->receivedInputCount(), inputs.size(), timeout);

    // Before the input, the session's first events may reach the client too: a motion to where
    // the pointer already is, a tap of Shift.
    const auto arrived = [&] {
        QStringList input = pointerAndKeys(*m_client);
        while (input.size() > received.size() &&
               (input.first().startsWith(u"motion "_s) || input.first().startsWith(u"key 42 "_s)))
            input.removeFirst();
        return input.join(u"; "_s);
    };
    const auto logOnFailure = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qWarning("The client logged: %s", qUtf8Printable(m_client->lines().join(u"; "_s)));
    });
    QTRY_COMPARE_WITH_TIMEOUT(arrived(), received.join(u"; "_s), timeout);
}

void TestMutterSession::stoppingSharingEndsGnomesSession()
{
    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);
    QVERIFY(m_mutter->currentSession() != nullptr);

    QStringList statuses;
    connect(desktop.host.get(), &MacHost::statusChanged, this, [&] { statuses.append(desktop.host->status()); });
    desktop.host->stopSharing();
    QCOMPARE(statuses, (QStringList{sessionClose::sharingStopped + ready, hostStatus::sharingOff}));
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    // The session went with the capture, so GNOME no longer shows the screen as shared.
    QCOMPARE(m_mutter->currentSession(), nullptr);
}

void TestMutterSession::gnomeClosingTheSessionStopsSharing()
{
    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);
    const QStringList sessions = remoteDesktopSessions();
    QVERIFY(!sessions.isEmpty());
    QStringList statuses;
    connect(desktop.host.get(), &MacHost::statusChanged, this, [&] { statuses.append(desktop.host->status()); });

    // As when the person ends the sharing from GNOME's own indicator; the earlier tests' sessions
    // may still be listed while they go. The session's close and the stream's end come in either
    // order; the first says why.
    for (const QString &session : sessions)
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.gnome.Mutter.RemoteDesktop"_s, session, u"org.gnome.Mutter.RemoteDesktop.Session"_s, u"Stop"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.host->isSharing(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    verifySharingStopped(desktop, statuses,
                         {u"GNOME ended the screen sharing session."_s, u"The screen’s video stream ended."_s});
    QVERIFY(m_mutter->isAvailable());
}

void TestMutterSession::theCompositorGoingAwayEndsTheSession()
{
    DesktopHost desktop(m_mutter);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);
    QStringList statuses;
    connect(desktop.host.get(), &MacHost::statusChanged, this, [&] { statuses.append(desktop.host->status()); });

    // Killed: with a screen cast running, mutter does not end on TERM. Its bus name, the
    // session's end and the stream's end come in any order; the first says why.
    QVERIFY(::kill(pid_t(qEnvironmentVariableIntValue("TARNWICK_TEST_COMPOSITOR_PID")), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.host->isSharing(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    verifySharingStopped(desktop, statuses,
                         {u"GNOME’s compositor went away."_s, u"The screen’s video stream ended."_s});
    QVERIFY(!m_mutter->isAvailable());
    QVERIFY(!desktop.events.preflightPostEventAccess());
}

QTEST_GUILESS_MAIN(TestMutterSession)
#include "tst_muttersession.moc"
