// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The portal backend on GNOME's desktop portal, a real one on headless mutter
// (scripts/with-wayland portal-gnome), run as the desktop's user as the portal demands: the
// permissions are asked for through the portal's dialog, answered as a person would through the
// accessibility bus; the grant carries capture and input, which a fullscreen client reads back;
// the portal cannot remember the grant, so nothing goes to the keyring and the next start asks
// again; a refusal is said; the desktop's portal going away ends the capture with a sentence.

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalEventServices.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCaptureService.h"
#include "tests/pairing/FakeSecureStore.h"

#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

// What a start or a begin answered, once it has.
struct Answer {
    bool given = false;
    QString failure; // empty for none

    [[nodiscard]] auto recorder()
    {
        return [this](const std::optional<QString> &answer) {
            given = true;
            failure = answer.value_or(QString());
        };
    }
};

} // namespace

class TestPortalGnome : public QObject {
    Q_OBJECT

    // Answers the portal's dialog the way ARGUMENTS say, and waits for the answer to be given.
    void answerDialog(const QStringList &arguments);
    [[nodiscard]] bool logged(const QString &line) const;
    void grant();

    FakeSecureStore m_store{PairingStore::baseQuery(QString(PortalDesktop::restoreTokenAccount))};
    std::unique_ptr<PortalDesktop> m_desktop;
    std::unique_ptr<PortalEventServices> m_events;
    std::unique_ptr<PortalScreenCaptureService> m_screen;
    QProcess m_client;
    QByteArray m_clientLog;

private Q_SLOTS:
    void initTestCase();
    void asksThroughTheDialog();
    void capturesAndTakesInputFromTheGrant();
    void asksAgainOnceSharingStops();
    void aRefusalIsSaid();
    void thePortalGoingAwayEndsTheCapture();
    void cleanupTestCase();
};

void TestPortalGnome::initTestCase()
{
    for (const char *name :
         {"TARNWICK_TEST_PORTAL_PID", "TARNWICK_TEST_INPUT_LOG", "TARNWICK_TEST_PORTAL_DIALOG", "AT_SPI_BUS_ADDRESS"}) {
        if (environment(name).isEmpty())
            QFAIL(qPrintable(
                u"%1 is not set: run inside scripts/with-wayland portal-gnome"_s.arg(QLatin1StringView(name))));
    }
    m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_client, &QProcess::readyReadStandardOutput, this,
            [this] { m_clientLog += m_client.readAllStandardOutput(); });
    m_client.start(environment("TARNWICK_TEST_INPUT_LOG"), {});
    QTRY_VERIFY_WITH_TIMEOUT(logged(u"ready 1920 1080"_s), 10'000);

    m_desktop = std::make_unique<PortalDesktop>(QDBusConnection::sessionBus(), m_store);
    m_events = std::make_unique<PortalEventServices>(*m_desktop, 400ms);
    m_screen = std::make_unique<PortalScreenCaptureService>(*m_desktop);
    m_desktop->probe();
    QTRY_VERIFY_WITH_TIMEOUT(m_screen->asksEachTimeSharingStarts(), 5'000);
}

void TestPortalGnome::answerDialog(const QStringList &arguments)
{
    QProcess dialog;
    dialog.setProcessChannelMode(QProcess::ForwardedChannels);
    dialog.start(environment("TARNWICK_TEST_PORTAL_DIALOG"), arguments);
    // The dialog's answer comes while the portal's reply is waited for, so the loop must run.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.state() == QProcess::NotRunning, 15'000);
    QCOMPARE(dialog.exitCode(), 0);
}

bool TestPortalGnome::logged(const QString &line) const
{
    return m_clientLog.split('\n').contains(line.toUtf8());
}

void TestPortalGnome::grant()
{
    m_events->requestScreenCaptureAccess();
    answerDialog({u"share"_s, u"--remote-interaction"_s});
    QTRY_VERIFY_WITH_TIMEOUT(m_events->preflightScreenCaptureAccess(), 10'000);
}

void TestPortalGnome::asksThroughTheDialog()
{
    QVERIFY(!m_events->preflightScreenCaptureAccess());
    QVERIFY(!m_events->preflightPostEventAccess());
    grant();
    QVERIFY(m_events->preflightPostEventAccess());
    // Version 1 hands out no token, and none is asked for.
    QVERIFY(m_store.calls().isEmpty());
}

void TestPortalGnome::capturesAndTakesInputFromTheGrant()
{
    Answer ready;
    m_screen->beginSharing(ready.recorder());
    QVERIFY(ready.given); // the grant is there: nothing more is asked
    QCOMPARE(ready.failure, QString());
    const Result<QList<CaptureDisplay>, QString> displays = m_screen->shareableDisplays();
    QVERIFY(displays);
    QCOMPARE(displays.value().size(), 1);
    const CaptureDisplay display = displays.value().first();
    QCOMPARE(display.frame, QRect(0, 0, 1920, 1080));
    QCOMPARE(m_events->mainDisplayID(), display.displayID);

    std::unique_ptr<ScreenCapture> capture = m_screen->makeScreenCapture();
    QList<QByteArray> frames;
    capture->onFrame = [&](const QByteArray &jpeg) { frames.append(jpeg); };
    capture->onError = [](const QString &description) { QFAIL(qPrintable(u"capture failed: "_s + description)); };
    Answer started;
    capture->start(display.displayID, started.recorder());
    QTRY_VERIFY_WITH_TIMEOUT(started.given, 10'000);
    QCOMPARE(started.failure, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 10'000);
    QCOMPARE(QImage::fromData(frames.first(), "JPEG").size(), QSize(1440, 810));

    // The compositor's virtual devices lose what comes before the client has their focus.
    m_events->post(MouseEvent{MouseEventType::mouseMoved, QPointF(10, 10), MouseButton::left, std::nullopt});
    m_events->post(KeyboardEvent{.virtualKey = 56, .keyDown = true, .flagsChanged = true, .flags = 0x20000});
    m_events->post(KeyboardEvent{.virtualKey = 56, .keyDown = false, .flagsChanged = true, .flags = 0});
    QTest::qWait(500);
    m_events->post(MouseEvent{MouseEventType::mouseMoved, QPointF(300, 200), MouseButton::left, std::nullopt});
    m_events->post(MouseEvent{MouseEventType::leftMouseDown, QPointF(300, 200), MouseButton::left, 1});
    m_events->post(MouseEvent{MouseEventType::leftMouseUp, QPointF(300, 200), MouseButton::left, 1});
    m_events->post(ScrollWheelEvent{.wheel1 = -100, .wheel2 = 0});
    m_events->post(KeyboardEvent{.virtualKey = 0, .keyDown = true, .flagsChanged = false, .flags = 0});
    m_events->post(KeyboardEvent{.virtualKey = 0, .keyDown = false, .flagsChanged = false, .flags = 0});
    QTRY_VERIFY2_WITH_TIMEOUT(logged(u"key 30 released"_s), m_clientLog.constData(), 5'000);
    QVERIFY(logged(u"motion 300 200"_s));
    QVERIFY(logged(u"button 272 pressed"_s));
    QVERIFY(logged(u"button 272 released"_s));
    // Scrolled down by two steps, which the compositor passes on one at a time.
    QCOMPARE(m_clientLog.count("axis_discrete vertical 1\n"), 2);
    QVERIFY(logged(u"key 30 pressed"_s));
    QCOMPARE(m_events->pointerLocation(), QPointF(300, 200));

    capture->onError = nullptr;
    capture->stop();
}

void TestPortalGnome::asksAgainOnceSharingStops()
{
    m_screen->endSharing();
    QVERIFY(!m_events->preflightScreenCaptureAccess());
    QVERIFY(!m_events->preflightPostEventAccess());
    QVERIFY(m_screen->asksEachTimeSharingStarts());
}

void TestPortalGnome::aRefusalIsSaid()
{
    Answer ready;
    m_screen->beginSharing(ready.recorder());
    QVERIFY(!ready.given);
    answerDialog({u"cancel"_s});
    QTRY_VERIFY_WITH_TIMEOUT(ready.given, 10'000);
    QCOMPARE(ready.failure, u"Screen sharing wasn’t allowed."_s);
    QVERIFY(!m_events->preflightScreenCaptureAccess());
    QVERIFY(m_store.calls().isEmpty());
}

void TestPortalGnome::thePortalGoingAwayEndsTheCapture()
{
    grant();
    Answer ready;
    m_screen->beginSharing(ready.recorder());
    QVERIFY(ready.given);
    QCOMPARE(ready.failure, QString());
    std::unique_ptr<ScreenCapture> capture = m_screen->makeScreenCapture();
    QString error;
    capture->onFrame = [](const QByteArray &) {};
    capture->onError = [&](const QString &description) { error = description; };
    Answer started;
    capture->start(m_events->mainDisplayID(), started.recorder());
    QTRY_VERIFY_WITH_TIMEOUT(started.given, 10'000);
    QCOMPARE(started.failure, QString());

    QCOMPARE(::kill(environment("TARNWICK_TEST_PORTAL_PID").toInt(), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 10'000);
    qInfo("The capture ended with: %s", qUtf8Printable(error));
    QTRY_VERIFY_WITH_TIMEOUT(!m_events->preflightScreenCaptureAccess(), 10'000);
    capture->onError = nullptr;
}

void TestPortalGnome::cleanupTestCase()
{
    m_screen.reset();
    m_events.reset();
    m_desktop.reset();
    if (m_client.state() != QProcess::NotRunning) {
        m_client.terminate();
        m_client.waitForFinished(5'000);
    }
}

QTEST_GUILESS_MAIN(TestPortalGnome)
#include "tst_portalgnome.moc"
