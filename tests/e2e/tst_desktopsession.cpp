// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// MacHost on the real desktop backends, X11 capture and event posting on a private X server and a
// TLS listener on loopback, with tarnwick-connect as the phone in a process of its own. Only the
// clock is the test's, so a stalled phone is dropped by moving it on rather than by waiting.

#include "Tarnwick/host/HostSentences.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"
#include "tests/e2e/SessionRig.h"
#include "tests/platform/InputRecorder.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int timeout = 15'000;
const QString ready = hostStatus::readyForAnother;

// Hands the host the real capture's frames and failures, counting the frames, sent or not.
class CountingCapture final : public ScreenCapture {
public:
    CountingCapture(std::unique_ptr<ScreenCapture> capture, int &delivered)
        : m_capture(std::move(capture)), m_delivered(delivered)
    {
        m_capture->onFrame = [this](const QByteArray &jpeg) {
            ++m_delivered;
            if (onFrame)
                onFrame(jpeg);
        };
        m_capture->onError = [this](const QString &description) {
            if (onError)
                onError(description);
        };
    }

    void start(const QString &displayID, StartCompletion completion) override
    {
        m_capture->start(displayID, std::move(completion));
    }
    void stop() override { m_capture->stop(); }

private:
    std::unique_ptr<ScreenCapture> m_capture;
    int &m_delivered;
};

class CountingCaptureService final : public ScreenCaptureService {
public:
    int delivered = 0;

    Result<QList<CaptureDisplay>, QString> shareableDisplays() override { return m_screen.shareableDisplays(); }
    std::unique_ptr<ScreenCapture> makeScreenCapture() override
    {
        return std::make_unique<CountingCapture>(m_screen.makeScreenCapture(), delivered);
    }

private:
    X11ScreenCaptureService m_screen;
};

// A host sharing the private desktop's main monitor, RIGHT (1920, 0, 1920×1080).
struct X11Backends {
    X11EventServices events{500ms};
    CountingCaptureService screen;
};
struct DesktopHost : X11Backends, SessionHost {
    DesktopHost() : SessionHost(events, screen) {}
};

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// The X events a desktop application was sent, one line each, key codes as the key symbols of the
// server's keymap, so that a row reads as what the person would have typed.
QStringList describe(InputRecorder &recorder)
{
    QStringList lines;
    for (const InputRecorder::Event &event : recorder.events()) {
        const QString at = u" at %1,%2"_s.arg(event.position.x()).arg(event.position.y());
        switch (event.type) {
        case XCB_MOTION_NOTIFY: lines.append(u"motion"_s + at); break;
        case XCB_BUTTON_PRESS: lines.append(u"press %1"_s.arg(event.detail) + at); break;
        case XCB_BUTTON_RELEASE: lines.append(u"release %1"_s.arg(event.detail) + at); break;
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            lines.append(u"key %1 %2"_s.arg(event.type == XCB_KEY_PRESS ? u"down"_s : u"up"_s)
                             .arg(recorder.keySymbol(event.detail), 0, 16));
            break;
        default: break;
        }
    }
    return lines;
}

} // namespace

class TestDesktopSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_frames;

private Q_SLOTS:
    void initTestCase();
    void oneFrameInFlightUntilAStalledPhoneIsDropped();
    void theAcknowledgementBringsTheNewestPicture();
    void inputReachesDesktopApplications_data();
    void inputReachesDesktopApplications();
    void stoppingSharingEndsTheSession();
    void aMonitorThatGoesAwayEndsTheSession();
};

void TestDesktopSession::initTestCase()
{
    QVERIFY2(InputRecorder().isConnected(), "no X server at $DISPLAY");
    QVERIFY(m_frames.isValid());
}

void TestDesktopSession::oneFrameInFlightUntilAStalledPhoneIsDropped()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {u"--no-ack"_s, u"--save"_s, m_frames.path()});
    const QString firstFrame = QDir(m_frames.path()).filePath(u"frame-000001.jpg"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(firstFrame), timeout);
    QCOMPARE(desktop.host->status(), hostStatus::streaming);

    // The screen keeps changing and the capture keeps delivering, but the phone has one frame.
    const int deliveredBefore = desktop.screen.delivered;
    for (const QString &colour : {u"#2a6f97"_s, u"#8c2f39"_s, u"#3a5a40"_s, u"#6b4e71"_s}) {
        QVERIFY(run(u"xsetroot"_s, {u"-solid"_s, colour}));
        const int delivered = desktop.screen.delivered;
        QTRY_VERIFY_WITH_TIMEOUT(desktop.screen.delivered > delivered, timeout);
    }
    QCOMPARE_GE(desktop.screen.delivered, deliveredBefore + 4);
    QCOMPARE(QDir(m_frames.path()).entryList(QDir::Files), QStringList{u"frame-000001.jpg"_s});

    desktop.clock.advance(MacHost::acknowledgementTimeout);
    desktop.host->checkHealth();
    QCOMPARE(desktop.host->status(), hostStatus::streaming);
    desktop.clock.advance(1ms);
    desktop.host->checkHealth();
    QCOMPARE(desktop.host->status(), sessionClose::stoppedResponding + ready);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY(desktop.host->isSharing());
    QCOMPARE(QDir(m_frames.path()).entryList(QDir::Files), QStringList{u"frame-000001.jpg"_s});
}

void TestDesktopSession::theAcknowledgementBringsTheNewestPicture()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    QVERIFY(run(u"xsetroot"_s, {u"-solid"_s, u"#000000"_s}));
    ManualPhone phone(desktop.host->listenerPort());
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), 1, timeout);

    // Three changes while the first frame is unacknowledged, each one captured.
    const QList<QColor> changes{QColor(0x2a6f97), QColor(0x8c2f39), QColor(0x3a5a40)};
    for (const QColor &colour : changes) {
        const int delivered = desktop.screen.delivered;
        QVERIFY(run(u"xsetroot"_s, {u"-solid"_s, colour.name()}));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.screen.delivered > delivered, timeout);
    }
    QCOMPARE(phone.frames.size(), 1);

    phone.acknowledge();
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), 2, timeout);
    const QColor shown = phone.frames.last().pixelColor(8, 8);
    const QColor last = changes.last();
    // JPEG moves a flat colour by a step or two.
    QVERIFY2(qAbs(shown.red() - last.red()) <= 6 && qAbs(shown.green() - last.green()) <= 6 &&
                 qAbs(shown.blue() - last.blue()) <= 6,
             qPrintable(shown.name()));

    // The screen stands still: acknowledged, the phone is owed nothing more.
    phone.acknowledge();
    QTest::qWait(500);
    QCOMPARE(phone.frames.size(), 2);
}

void TestDesktopSession::inputReachesDesktopApplications_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("received");

    // The pointer starts at 2500,500 on the main monitor; the keymap is the server's US default.
    // Buttons go down and up where the pointer is moved first, which applications see as motion.
    QTest::newRow("left click") << QStringList{u"leftClick"_s}
                                << QStringList{u"motion at 2500,500"_s, u"press 1 at 2500,500"_s,
                                               u"motion at 2500,500"_s, u"release 1 at 2500,500"_s};
    QTest::newRow("right click") << QStringList{u"rightClick"_s}
                                 << QStringList{u"motion at 2500,500"_s, u"press 3 at 2500,500"_s,
                                                u"motion at 2500,500"_s, u"release 3 at 2500,500"_s};
    QTest::newRow("drag") << QStringList{u"buttonDown"_s, u"move:100,20"_s, u"buttonUp"_s}
                          << QStringList{u"motion at 2500,500"_s, u"press 1 at 2500,500"_s, u"motion at 2670,534"_s,
                                         u"motion at 2670,534"_s, u"release 1 at 2670,534"_s};
    // 50 pixels make a wheel step; what is left over waits for the next scroll.
    QTest::newRow("scroll down") << QStringList{u"scroll:0,-60"_s, u"scroll:0,-40"_s}
                                 << QStringList{u"press 5 at 2500,500"_s, u"release 5 at 2500,500"_s,
                                                u"press 5 at 2500,500"_s, u"release 5 at 2500,500"_s};
    QTest::newRow("scroll right") << QStringList{u"scroll:75,0"_s}
                                  << QStringList{u"press 6 at 2500,500"_s, u"release 6 at 2500,500"_s};
    // Shift_L ffe1, Super_L ffeb, a 61, Return ff0d.
    QTest::newRow("key with modifiers") << QStringList{u"key:0:command,shift"_s}
                                        << QStringList{u"key down ffe1"_s, u"key down ffeb"_s, u"key down 61"_s,
                                                       u"key up 61"_s,     u"key up ffeb"_s,   u"key up ffe1"_s};
    QTest::newRow("return") << QStringList{u"key:36"_s} << QStringList{u"key down ff0d"_s, u"key up ff0d"_s};
}

void TestDesktopSession::inputReachesDesktopApplications()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, received);

    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    QVERIFY(run(u"xdotool"_s, {u"mousemove"_s, u"2500"_s, u"500"_s}));
    InputRecorder recorder;
    QVERIFY(recorder.isConnected());
    recorder.clear();

    QStringList arguments;
    for (const QString &input : inputs)
        arguments += {u"--input"_s, input};
    Phone phone(desktop.host->listenerPort(), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY2(phone.endedWell(), qPrintable(phone.errors()));
    QCOMPARE(desktop.host->receivedInputCount(), inputs.size());
    QTRY_COMPARE_WITH_TIMEOUT(describe(recorder).join(u"; "_s), received.join(u"; "_s), timeout);
}

void TestDesktopSession::stoppingSharingEndsTheSession()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);

    QStringList statuses;
    connect(desktop.host.get(), &MacHost::statusChanged, this, [&] { statuses.append(desktop.host->status()); });
    desktop.host->stopSharing();
    QCOMPARE(statuses, (QStringList{sessionClose::sharingStopped + ready, hostStatus::sharingOff}));
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
    QVERIFY(!desktop.host->isConnected());
}

void TestDesktopSession::aMonitorThatGoesAwayEndsTheSession()
{
    DesktopHost desktop;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->isSharing(), timeout);
    Phone phone(desktop.host->listenerPort(), {});
    QTRY_COMPARE_WITH_TIMEOUT(desktop.host->status(), hostStatus::streaming, timeout);

    QVERIFY(run(u"xrandr"_s, {u"--delmonitor"_s, u"RIGHT"_s}));
    const auto restore = qScopeGuard([] {
        run(u"xrandr"_s, {u"--setmonitor"_s, u"*RIGHT"_s, u"1920/508x1080/286+1920+0"_s, u"none"_s});
    });
    QTRY_VERIFY_WITH_TIMEOUT(desktop.host->status().startsWith(sessionClose::captureStopped), timeout);
    QVERIFY2(desktop.host->status().endsWith(ready), qPrintable(desktop.host->status()));
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasEnded(), timeout);
}

QTEST_GUILESS_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
