// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs on a private Xvfb (scripts/with-xvfb): one 3840×1080 screen split into the monitors LEFT
// (0,0) and the primary RIGHT (1920,0).

#include "InputRecorder.h"

#include "Tarnwick/platform/linux/WheelSteps.h"
#include "Tarnwick/platform/linux/X11EventServices.h"

#include <QProcess>
#include <QTest>

#include <cstring>

#include <linux/input-event-codes.h>

using namespace tarnwick;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<tarnwick::InputEvent>)

namespace {

constexpr int eventTimeout = 5000;
constexpr quint16 markerKey = 80; // F19, in no row below
constexpr std::uint8_t keyOffset = 8;

MouseEvent mouse(MouseEventType type, QPointF location, MouseButton button = MouseButton::left)
{
    return {type, location, button, std::nullopt};
}

KeyboardEvent key(quint16 virtualKey, bool down)
{
    return {virtualKey, down, false, 0};
}

KeyboardEvent flagsChanged(quint16 virtualKey, quint64 flags)
{
    return {virtualKey, flags != 0, true, flags};
}

QString describe(const InputRecorder::Event &event)
{
    const QString at = u" at %1,%2"_s.arg(event.position.x()).arg(event.position.y());
    switch (event.type) {
    case XCB_MOTION_NOTIFY: return u"motion"_s + at;
    case XCB_BUTTON_PRESS: return u"button %1 down"_s.arg(event.detail) + at;
    case XCB_BUTTON_RELEASE: return u"button %1 up"_s.arg(event.detail) + at;
    case XCB_KEY_PRESS: return u"key %1 down"_s.arg(event.detail);
    case XCB_KEY_RELEASE: return u"key %1 up"_s.arg(event.detail);
    default: return u"event %1"_s.arg(event.type);
    }
}

QString keyDown(int evdev)
{
    return u"key %1 down"_s.arg(evdev + keyOffset);
}

QString keyUp(int evdev)
{
    return u"key %1 up"_s.arg(evdev + keyOffset);
}

bool xrandr(const QStringList &arguments)
{
    QProcess process;
    process.start(u"xrandr"_s, arguments);
    return process.waitForFinished() && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Starts an X server of the test's own, for what the shared one cannot show: a server without
// XTest, a server that goes away.
class PrivateServer {
public:
    explicit PrivateServer(const QStringList &extraArguments)
    {
        m_process.start(u"Xvfb"_s, QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"640x480x24"_s,
                                               u"-nolisten"_s, u"tcp"_s, u"-noreset"_s} +
                                       extraArguments);
        if (!m_process.waitForStarted()) {
            return;
        }
        QByteArray number;
        while (!number.endsWith('\n') && m_process.waitForReadyRead(eventTimeout)) {
            number += m_process.readAllStandardOutput();
        }
        if (number.endsWith('\n')) {
            m_displayName = ':' + number.trimmed();
        }
    }

    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    [[nodiscard]] const QByteArray &displayName() const { return m_displayName; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(eventTimeout)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QByteArray m_displayName;
};

} // namespace

class TestX11EventServices : public QObject {
    Q_OBJECT

    std::unique_ptr<InputRecorder> m_recorder;
    std::unique_ptr<X11EventServices> m_services;

    // What the recorder received for the events, described: a marker key posted after them
    // arrives last, so whatever has not arrived before it was never posted. Motion is left out
    // unless asked for: the server reports none for a move to where the pointer already is.
    QStringList received(const QList<InputEvent> &events, bool withMotion = false);

private Q_SLOTS:
    void initTestCase();
    void init();
    void preflightsPermitBothOnAServerWithXTest();
    void displaysAreTheRandrMonitors();
    void withoutAPrimaryMonitorTheFirstIsMain();
    void pointerMovesToThePoint_data();
    void pointerMovesToThePoint();
    void buttonsGoDownAndUpAtThePoint_data();
    void buttonsGoDownAndUpAtThePoint();
    void dragHoldsTheLeftButton();
    void scrollPostsAWheelStepPerWholeStep();
    void scrollDirections_data();
    void scrollDirections();
    void keysArriveByPosition_data();
    void keysArriveByPosition();
    void modifiersFollowTheirFlags_data();
    void modifiersFollowTheirFlags();
    void keyWithAModifierHeldCarriesIt();
    void capsLockIsAsItWasAfterAKey();
    void keysWithoutAPositionPostNothing_data();
    void keysWithoutAPositionPostNothing();
    void serverWithoutXTestPermitsNoEventPosting();
    void serverThatWentAwayPermitsNothing();
    void withoutAnXDisplayNothingIsPermitted();
};

QStringList TestX11EventServices::received(const QList<InputEvent> &events, bool withMotion)
{
    m_recorder->clear();
    for (const InputEvent &event : events) {
        m_services->post(event);
    }
    m_services->post(key(markerKey, true));
    m_services->post(key(markerKey, false));
    const QString markerUp = keyUp(KEY_F19);
    const bool arrived = QTest::qWaitFor(
        [&] {
            const QList<InputRecorder::Event> &seen = m_recorder->events();
            return !seen.isEmpty() && describe(seen.last()) == markerUp;
        },
        eventTimeout);
    if (!arrived) {
        return {u"the marker key did not arrive"_s};
    }
    QStringList described;
    for (const InputRecorder::Event &event : m_recorder->events()) {
        if (withMotion || event.type != XCB_MOTION_NOTIFY) {
            described.append(describe(event));
        }
    }
    return described.mid(0, described.size() - 2);
}

void TestX11EventServices::initTestCase()
{
    m_recorder = std::make_unique<InputRecorder>();
    QVERIFY2(m_recorder->isConnected(), "no X server: run this test through scripts/with-xvfb");
}

void TestX11EventServices::init()
{
    m_services = std::make_unique<X11EventServices>(400ms);
    // Each test starts with the pointer at a place no row uses, and nothing left to receive.
    QCOMPARE(received({mouse(MouseEventType::mouseMoved, {5, 5})}), QStringList());
}

void TestX11EventServices::preflightsPermitBothOnAServerWithXTest()
{
    QVERIFY(m_services->preflightPostEventAccess());
    QVERIFY(m_services->preflightScreenCaptureAccess());
    // Nothing to ask for on X11, and asking changes nothing.
    m_services->requestPostEventAccess();
    m_services->requestScreenCaptureAccess();
    QVERIFY(m_services->preflightPostEventAccess());
    QVERIFY(m_services->preflightScreenCaptureAccess());
    QCOMPARE(m_services->doubleClickInterval(), 400ms);
}

void TestX11EventServices::displaysAreTheRandrMonitors()
{
    QCOMPARE(m_services->mainDisplayID(), DisplayID(u"RIGHT"_s));
    QCOMPARE(m_services->displayBounds(DisplayID(u"RIGHT"_s)), QRectF(1920, 0, 1920, 1080));
    QCOMPARE(m_services->displayBounds(DisplayID(u"LEFT"_s)), QRectF(0, 0, 1920, 1080));
    QCOMPARE(m_services->displayBounds(DisplayID(u"NOWHERE"_s)), QRectF());
}

void TestX11EventServices::withoutAPrimaryMonitorTheFirstIsMain()
{
    // RIGHT again, but not primary; put back as it was, whatever happens here.
    QVERIFY(xrandr({u"--delmonitor"_s, u"RIGHT"_s}));
    struct Restore {
        ~Restore()
        {
            xrandr({u"--delmonitor"_s, u"RIGHT"_s});
            xrandr({u"--setmonitor"_s, u"*RIGHT"_s, u"1920/508x1080/286+1920+0"_s, u"none"_s});
        }
    } restore;
    QVERIFY(xrandr({u"--setmonitor"_s, u"RIGHT"_s, u"1920/508x1080/286+1920+0"_s, u"none"_s}));

    QCOMPARE(m_services->mainDisplayID(), DisplayID(u"LEFT"_s));
    QCOMPARE(m_services->displayBounds(DisplayID(u"RIGHT"_s)), QRectF(1920, 0, 1920, 1080));
}

void TestX11EventServices::pointerMovesToThePoint_data()
{
    QTest::addColumn<InputEvent>("event");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("moved on the main display")
        << InputEvent(mouse(MouseEventType::mouseMoved, {2500, 300})) << QPointF(2500, 300);
    QTest::newRow("dragged on the other display")
        << InputEvent(mouse(MouseEventType::leftMouseDragged, {100, 1079})) << QPointF(100, 1079);
    QTest::newRow("a fraction lies in its pixel")
        << InputEvent(mouse(MouseEventType::mouseMoved, {117, 91.5})) << QPointF(117, 91);
    QTest::newRow("the far corner") << InputEvent(mouse(MouseEventType::mouseMoved, {3839, 1079}))
                                    << QPointF(3839, 1079);
}

void TestX11EventServices::pointerMovesToThePoint()
{
    QFETCH(InputEvent, event);
    QFETCH(QPointF, expected);

    const QString motion = u"motion at %1,%2"_s.arg(expected.x()).arg(expected.y());
    QCOMPARE(received({event}, true), QStringList({motion}));
    QCOMPARE(m_services->pointerLocation(), std::optional(expected));

    // And as another program on the desktop sees it.
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"getmouselocation"_s});
    QVERIFY(xdotool.waitForFinished());
    QVERIFY(xdotool.readAllStandardOutput().startsWith(u"x:%1 y:%2 "_s.arg(expected.x()).arg(expected.y()).toLatin1()));
}

void TestX11EventServices::buttonsGoDownAndUpAtThePoint_data()
{
    QTest::addColumn<QList<InputEvent>>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("left click") << QList<InputEvent>{mouse(MouseEventType::leftMouseDown, {2000, 500}),
                                                     mouse(MouseEventType::leftMouseUp, {2000, 500})}
                                << QStringList{u"button 1 down at 2000,500"_s, u"button 1 up at 2000,500"_s};
    QTest::newRow("right click")
        << QList<InputEvent>{mouse(MouseEventType::rightMouseDown, {300, 200}, MouseButton::right),
                             mouse(MouseEventType::rightMouseUp, {300, 200}, MouseButton::right)}
        << QStringList{u"button 3 down at 300,200"_s, u"button 3 up at 300,200"_s};
    // The click state is X's own business: two quick clicks are a double click there.
    QTest::newRow("double click")
        << QList<InputEvent>{MouseEvent{MouseEventType::leftMouseDown, {40, 50}, MouseButton::left, 1},
                             MouseEvent{MouseEventType::leftMouseUp, {40, 50}, MouseButton::left, 1},
                             MouseEvent{MouseEventType::leftMouseDown, {40, 50}, MouseButton::left, 2},
                             MouseEvent{MouseEventType::leftMouseUp, {40, 50}, MouseButton::left, 2}}
        << QStringList{u"button 1 down at 40,50"_s, u"button 1 up at 40,50"_s, u"button 1 down at 40,50"_s,
                       u"button 1 up at 40,50"_s};
    QTest::newRow("an up elsewhere moves there first")
        << QList<InputEvent>{mouse(MouseEventType::leftMouseDown, {10, 20}),
                             mouse(MouseEventType::leftMouseUp, {30, 40})}
        << QStringList{u"button 1 down at 10,20"_s, u"button 1 up at 30,40"_s};
}

void TestX11EventServices::buttonsGoDownAndUpAtThePoint()
{
    QFETCH(QList<InputEvent>, events);
    QFETCH(QStringList, expected);

    QCOMPARE(received(events), expected);
}

void TestX11EventServices::dragHoldsTheLeftButton()
{
    QCOMPARE(
        received({mouse(MouseEventType::leftMouseDown, {100, 100}), mouse(MouseEventType::leftMouseDragged, {150, 120}),
                  mouse(MouseEventType::leftMouseUp, {150, 120})}),
        QStringList({u"button 1 down at 100,100"_s, u"button 1 up at 150,120"_s}));
    // The drag is motion with the button held; the server may report the move more than once.
    QList<InputRecorder::Event> drag;
    for (const InputRecorder::Event &event : m_recorder->events()) {
        if (event.type == XCB_MOTION_NOTIFY && (event.state & XCB_BUTTON_MASK_1) != 0) {
            drag.append(event);
        }
    }
    QVERIFY(!drag.isEmpty());
    QCOMPARE(drag.last().position, QPoint(150, 120));
}

void TestX11EventServices::scrollPostsAWheelStepPerWholeStep()
{
    static_assert(WheelSteps::pixelsPerWheelStep == 50, "the rows below count in steps of 50 pixels");
    m_services->post(mouse(MouseEventType::mouseMoved, {2100, 400}));
    const QString down = u"button 5 down at 2100,400"_s;
    const QString up = u"button 5 up at 2100,400"_s;

    QCOMPARE(received({ScrollWheelEvent{-25, 0}}), QStringList()); // half a step, kept
    QCOMPARE(received({ScrollWheelEvent{-25, 0}}), QStringList({down, up}));
    QCOMPARE(received({ScrollWheelEvent{-130, 0}}), QStringList({down, up, down, up})); // 30 left over
    QCOMPARE(received({ScrollWheelEvent{-19, 0}}), QStringList());
    QCOMPARE(received({ScrollWheelEvent{-1, 0}}), QStringList({down, up}));
    // What is left counts against a scroll the other way.
    QCOMPARE(received({ScrollWheelEvent{-40, 0}, ScrollWheelEvent{60, 0}}), QStringList());
    QCOMPARE(received({ScrollWheelEvent{30, 0}}),
             QStringList({u"button 4 down at 2100,400"_s, u"button 4 up at 2100,400"_s}));
    // The wheels keep their own remainders, and an empty scroll posts nothing.
    QCOMPARE(received({ScrollWheelEvent{0, 0}, ScrollWheelEvent{0, 30}, ScrollWheelEvent{20, 0}}), QStringList());
    QCOMPARE(received({ScrollWheelEvent{0, 20}}),
             QStringList({u"button 6 down at 2100,400"_s, u"button 6 up at 2100,400"_s}));
}

void TestX11EventServices::scrollDirections_data()
{
    QTest::addColumn<qint32>("wheel1");
    QTest::addColumn<qint32>("wheel2");
    QTest::addColumn<int>("button");

    QTest::newRow("positive wheel 1 scrolls up") << 50 << 0 << 4;
    QTest::newRow("negative wheel 1 scrolls down") << -50 << 0 << 5;
    QTest::newRow("positive wheel 2 scrolls left") << 0 << 50 << 6;
    QTest::newRow("negative wheel 2 scrolls right") << 0 << -50 << 7;
}

void TestX11EventServices::scrollDirections()
{
    QFETCH(qint32, wheel1);
    QFETCH(qint32, wheel2);
    QFETCH(int, button);

    m_services->post(mouse(MouseEventType::mouseMoved, {60, 70}));
    QCOMPARE(received({ScrollWheelEvent{wheel1, wheel2}}),
             QStringList({u"button %1 down at 60,70"_s.arg(button), u"button %1 up at 60,70"_s.arg(button)}));
}

void TestX11EventServices::keysArriveByPosition_data()
{
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<int>("evdev");
    QTest::addColumn<std::uint32_t>("keySymbol"); // in this server's US keymap

    QTest::newRow("0 is the A position") << quint16(0) << KEY_A << std::uint32_t('a');
    QTest::newRow("12 is the Q position") << quint16(12) << KEY_Q << std::uint32_t('q');
    QTest::newRow("36 is Return") << quint16(36) << KEY_ENTER << std::uint32_t(0xff0d);
    QTest::newRow("51, the Mac's Delete, is BackSpace") << quint16(51) << KEY_BACKSPACE << std::uint32_t(0xff08);
    QTest::newRow("123 is Left") << quint16(123) << KEY_LEFT << std::uint32_t(0xff51);
}

void TestX11EventServices::keysArriveByPosition()
{
    QFETCH(quint16, virtualKey);
    QFETCH(int, evdev);
    QFETCH(std::uint32_t, keySymbol);

    QCOMPARE(received({key(virtualKey, true), key(virtualKey, false)}), QStringList({keyDown(evdev), keyUp(evdev)}));
    QCOMPARE(m_recorder->keySymbol(std::uint8_t(evdev + keyOffset)), keySymbol);
}

void TestX11EventServices::modifiersFollowTheirFlags_data()
{
    QTest::addColumn<quint16>("virtualKey");
    QTest::addColumn<quint64>("flag");
    QTest::addColumn<int>("evdev");
    QTest::addColumn<std::uint32_t>("keySymbol");

    QTest::newRow("shift is Shift_L") << quint16(56) << quint64(0x20000) << KEY_LEFTSHIFT << std::uint32_t(0xffe1);
    QTest::newRow("command is Super_L") << quint16(55) << quint64(0x100000) << KEY_LEFTMETA << std::uint32_t(0xffeb);
    QTest::newRow("control is Control_L") << quint16(59) << quint64(0x40000) << KEY_LEFTCTRL << std::uint32_t(0xffe3);
    QTest::newRow("option is Alt_L") << quint16(58) << quint64(0x80000) << KEY_LEFTALT << std::uint32_t(0xffe9);
    QTest::newRow("right shift is Shift_R")
        << quint16(60) << quint64(0x20000) << KEY_RIGHTSHIFT << std::uint32_t(0xffe2);
}

void TestX11EventServices::modifiersFollowTheirFlags()
{
    QFETCH(quint16, virtualKey);
    QFETCH(quint64, flag);
    QFETCH(int, evdev);
    QFETCH(std::uint32_t, keySymbol);

    // Other modifiers' flags beside it do not matter; only its own decides.
    const quint64 others = 0x800000;
    QCOMPARE(received({flagsChanged(virtualKey, flag | others), flagsChanged(virtualKey, others)}),
             QStringList({keyDown(evdev), keyUp(evdev)}));
    QCOMPARE(m_recorder->keySymbol(std::uint8_t(evdev + keyOffset)), keySymbol);
}

void TestX11EventServices::keyWithAModifierHeldCarriesIt()
{
    QCOMPARE(received({flagsChanged(56, 0x20000), KeyboardEvent{0, true, false, 0x20000},
                       KeyboardEvent{0, false, false, 0x20000}, flagsChanged(56, 0)}),
             QStringList({keyDown(KEY_LEFTSHIFT), keyDown(KEY_A), keyUp(KEY_A), keyUp(KEY_LEFTSHIFT)}));
    QVERIFY(m_recorder->events().at(1).state & XCB_MOD_MASK_SHIFT);
}

void TestX11EventServices::capsLockIsAsItWasAfterAKey()
{
    QCOMPARE(received({flagsChanged(57, 0x10000), KeyboardEvent{0, true, false, 0x10000},
                       KeyboardEvent{0, false, false, 0x10000}, flagsChanged(57, 0), key(0, true), key(0, false)}),
             QStringList({keyDown(KEY_CAPSLOCK), keyUp(KEY_CAPSLOCK), keyDown(KEY_A), keyUp(KEY_A),
                          keyDown(KEY_CAPSLOCK), keyUp(KEY_CAPSLOCK), keyDown(KEY_A), keyUp(KEY_A)}));
    QVERIFY(m_recorder->events().at(2).state & XCB_MOD_MASK_LOCK);    // capitalised
    QVERIFY(!(m_recorder->events().at(6).state & XCB_MOD_MASK_LOCK)); // and unlocked again
}

void TestX11EventServices::keysWithoutAPositionPostNothing_data()
{
    QTest::addColumn<InputEvent>("event");

    QTest::newRow("52 has no key") << InputEvent(key(52, true));
    QTest::newRow("66 has no key") << InputEvent(key(66, true));
    QTest::newRow("127 is past the table") << InputEvent(key(127, true));
    QTest::newRow("fn has no key X sees") << InputEvent(flagsChanged(63, 0x800000));
    QTest::newRow("a flags change of a key that is no modifier") << InputEvent(flagsChanged(0, 0x20000));
}

void TestX11EventServices::keysWithoutAPositionPostNothing()
{
    QFETCH(InputEvent, event);

    QCOMPARE(received({event}), QStringList());
}

void TestX11EventServices::serverWithoutXTestPermitsNoEventPosting()
{
    PrivateServer server({u"-extension"_s, u"XTEST"_s});
    QVERIFY2(!server.displayName().isEmpty(), "Xvfb did not start");
    X11EventServices services(400ms, server.displayName());
    QVERIFY(!services.preflightPostEventAccess());
    QVERIFY(services.preflightScreenCaptureAccess());
}

void TestX11EventServices::serverThatWentAwayPermitsNothing()
{
    PrivateServer server({});
    QVERIFY2(!server.displayName().isEmpty(), "Xvfb did not start");
    X11EventServices services(400ms, server.displayName());
    QVERIFY(services.preflightPostEventAccess());
    QVERIFY(services.preflightScreenCaptureAccess());
    services.post(mouse(MouseEventType::mouseMoved, {30, 40}));
    QCOMPARE(services.pointerLocation(), std::optional(QPointF(30, 40)));

    server.stop();
    QVERIFY(!services.preflightPostEventAccess());
    QVERIFY(!services.preflightScreenCaptureAccess());
    QCOMPARE(services.pointerLocation(), std::nullopt);
    QCOMPARE(services.displayBounds(services.mainDisplayID()), QRectF());
    services.post(mouse(MouseEventType::leftMouseDown, {30, 40})); // dropped without a word
}

void TestX11EventServices::withoutAnXDisplayNothingIsPermitted()
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11EventServices services(400ms);
    const bool postEvents = services.preflightPostEventAccess();
    const bool captureScreen = services.preflightScreenCaptureAccess();
    const DisplayID mainDisplay = services.mainDisplayID();
    const QRectF bounds = services.displayBounds(mainDisplay);
    const std::optional<QPointF> pointer = services.pointerLocation();
    services.post(key(0, true)); // dropped without a word
    qputenv("DISPLAY", display);

    QVERIFY(!postEvents);
    QVERIFY(!captureScreen);
    QCOMPARE(mainDisplay, DisplayID());
    QCOMPARE(bounds, QRectF());
    QCOMPARE(pointer, std::nullopt);
}

QTEST_GUILESS_MAIN(TestX11EventServices)
#include "tst_x11eventservices.moc"
