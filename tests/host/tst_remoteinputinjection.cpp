// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/RemoteInputInjector.h"
#include "tests/host/FakeEventServices.h"
#include "tests/support/ManualClock.h"

#include <QTest>

#include <limits>

using namespace tarnwick;
using namespace std::chrono_literals;

using Action = RemoteInput::Action;
using Events = QList<InputEvent>;

Q_DECLARE_METATYPE(std::optional<QPointF>)
Q_DECLARE_METATYPE(std::optional<DisplayID>)

namespace tarnwick {
char *toString(const InputEvent &event)
{
    return std::visit(
        [](const auto &e) -> char * {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MouseEvent>)
                return qstrdup(qPrintable(QStringLiteral("mouse type %1 at (%2, %3) button %4 click %5")
                                              .arg(int(e.type))
                                              .arg(e.location.x())
                                              .arg(e.location.y())
                                              .arg(int(e.button))
                                              .arg(e.clickState.value_or(0))));
            else if constexpr (std::is_same_v<E, ScrollWheelEvent>)
                return qstrdup(qPrintable(QStringLiteral("scroll %1, %2").arg(e.wheel1).arg(e.wheel2)));
            else
                return qstrdup(qPrintable(QStringLiteral("key %1 %2%3 flags 0x%4")
                                              .arg(e.virtualKey)
                                              .arg(e.keyDown ? QStringLiteral("down") : QStringLiteral("up"))
                                              .arg(e.flagsChanged ? QStringLiteral(" (flags changed)") : QString())
                                              .arg(e.flags, 0, 16)));
        },
        event);
}
} // namespace tarnwick

namespace {

const DisplayID mainDisplay = QStringLiteral("LEFT");
const QRectF laptop(0, 0, 1440, 900);

MouseEvent mouse(MouseEventType type, QPointF at, std::optional<int> clickState = 1)
{
    const bool right = type == MouseEventType::rightMouseDown || type == MouseEventType::rightMouseUp;
    return {type, at, right ? MouseButton::right : MouseButton::left, clickState};
}

MouseEvent moved(QPointF to)
{
    return mouse(MouseEventType::mouseMoved, to, std::nullopt);
}

KeyboardEvent key(quint16 code, bool down, quint64 flags)
{
    return {code, down, false, flags};
}

KeyboardEvent modifier(quint16 code, bool down, quint64 flags)
{
    return {code, down, true, flags};
}

RemoteInput input(Action action, double x = 0, double y = 0)
{
    return {.action = action, .x = x, .y = y};
}

RemoteInput keyPress(std::optional<quint16> code, QList<KeyboardModifier> modifiers = {})
{
    return {.action = Action::keyPress, .keyCode = code, .modifiers = modifiers};
}

// A desktop with one display, the pointer somewhere on it and event posting allowed.
struct Desk {
    FakeEventServices events;
    ManualClock clock;
    RemoteInputInjector injector{events, clock};

    explicit Desk(std::optional<QPointF> pointer = QPointF(100, 100), QRectF display = laptop)
    {
        events.postEventAllowed = true;
        events.bounds.insert(mainDisplay, display);
        events.pointer = pointer;
        events.doubleClick = 500ms;
    }

    void send(const RemoteInput &message) { injector.injectInput(message, mainDisplay); }
};

} // namespace

class TestRemoteInputInjection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postsEventsForOneMessage_data();
    void postsEventsForOneMessage();
    void dropsMessagesSilently_data();
    void dropsMessagesSilently();
    void detectsDoubleClicks_data();
    void detectsDoubleClicks();
    void dragsWithTheHeldButton();
    void releasesTheButtonWherever();
    void asksForPermissionForEveryMessage();
};

void TestRemoteInputInjection::postsEventsForOneMessage_data()
{
    QTest::addColumn<QRectF>("display");
    QTest::addColumn<std::optional<QPointF>>("pointer");
    QTest::addColumn<RemoteInput>("message");
    QTest::addColumn<Events>("expected");

    using enum MouseEventType;
    const auto at100 = std::optional(QPointF(100, 100));
    QTest::newRow("move scaled by 1.7") << laptop << at100 << input(Action::move, 10, -5) << Events{moved({117, 91.5})};
    QTest::newRow("move stops one point before the far edge")
        << laptop << std::optional(QPointF(1400, 500)) << input(Action::move, 2000, 0) << Events{moved({1439, 500})};
    QTest::newRow("move stops at the near edges")
        << laptop << at100 << input(Action::move, -2000, -2000) << Events{moved({0, 0})};
    QTest::newRow("x of exactly 2000 is accepted")
        << laptop << at100 << input(Action::move, 2000, 0) << Events{moved({1439, 100})};
    QTest::newRow("unknown pointer starts at the display's centre")
        << laptop << std::optional<QPointF>() << input(Action::move) << Events{moved({720, 450})};
    QTest::newRow("click with the pointer on another screen lands at the nearest point")
        << laptop << std::optional(QPointF(2000, 950)) << input(Action::leftClick)
        << Events{mouse(leftMouseDown, {1439, 899}), mouse(leftMouseUp, {1439, 899})};
    QTest::newRow("display right of the main one")
        << QRectF(1440, -200, 1920, 1080) << at100 << input(Action::leftClick)
        << Events{mouse(leftMouseDown, {1440, 100}), mouse(leftMouseUp, {1440, 100})};
    QTest::newRow("right click") << laptop << at100 << input(Action::rightClick)
                                 << Events{mouse(rightMouseDown, {100, 100}), mouse(rightMouseUp, {100, 100})};
    QTest::newRow("button down") << laptop << at100 << input(Action::buttonDown)
                                 << Events{mouse(leftMouseDown, {100, 100})};
    QTest::newRow("button up without a held button") << laptop << at100 << input(Action::buttonUp) << Events{};
    QTest::newRow("scroll rounds halves away from zero, y to wheel 1")
        << laptop << at100 << input(Action::scroll, 2.5, -2.5) << Events{ScrollWheelEvent{-3, 3}};
    QTest::newRow("scroll rounds to nearest")
        << laptop << at100 << input(Action::scroll, -0.4, 7.6) << Events{ScrollWheelEvent{8, 0}};
    QTest::newRow("empty scroll is still posted")
        << laptop << at100 << input(Action::scroll) << Events{ScrollWheelEvent{0, 0}};
    QTest::newRow("key without modifiers")
        << laptop << at100 << keyPress(126) << Events{key(126, true, 0), key(126, false, 0)};
    QTest::newRow("modifiers pressed in table order, repeats ignored")
        << laptop << at100
        << keyPress(0, {KeyboardModifier::command, KeyboardModifier::shift, KeyboardModifier::command})
        << Events{modifier(56, true, 0x20000), modifier(55, true, 0x120000), key(0, true, 0x120000),
                  key(0, false, 0x120000),     modifier(55, false, 0x20000), modifier(56, false, 0)};
    QTest::newRow("all six modifiers")
        << laptop << at100
        << keyPress(12, {KeyboardModifier::function, KeyboardModifier::capsLock, KeyboardModifier::command,
                         KeyboardModifier::shift, KeyboardModifier::option, KeyboardModifier::control})
        << Events{modifier(59, true, 0x40000),   modifier(58, true, 0xC0000),  modifier(56, true, 0xE0000),
                  modifier(55, true, 0x1E0000),  modifier(57, true, 0x1F0000), modifier(63, true, 0x9F0000),
                  key(12, true, 0x9F0000),       key(12, false, 0x9F0000),     modifier(63, false, 0x1F0000),
                  modifier(57, false, 0x1E0000), modifier(55, false, 0xE0000), modifier(56, false, 0xC0000),
                  modifier(58, false, 0x40000),  modifier(59, false, 0)};
    QTest::newRow("key code 127 posts nothing") << laptop << at100 << keyPress(127) << Events{};
    QTest::newRow("key press without a key code posts nothing")
        << laptop << at100 << keyPress(std::nullopt) << Events{};
}

void TestRemoteInputInjection::postsEventsForOneMessage()
{
    QFETCH(QRectF, display);
    QFETCH(std::optional<QPointF>, pointer);
    QFETCH(RemoteInput, message);
    QFETCH(Events, expected);

    Desk desk(pointer, display);
    desk.send(message);
    QCOMPARE(desk.events.posted, expected);
}

void TestRemoteInputInjection::dropsMessagesSilently_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<std::optional<DisplayID>>("display");
    QTest::addColumn<RemoteInput>("message");

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto shared = std::optional(mainDisplay);
    QTest::newRow("without event-posting permission") << false << shared << input(Action::leftClick);
    QTest::newRow("x of 2000.5") << true << shared << input(Action::move, 2000.5, 0);
    QTest::newRow("y of -2000.5") << true << shared << input(Action::move, 0, -2000.5);
    QTest::newRow("key press whose unused x is 5000")
        << true << shared << RemoteInput{.action = Action::keyPress, .x = 5000, .keyCode = 0};
    QTest::newRow("x not a number") << true << shared << input(Action::scroll, nan, 0);
    QTest::newRow("y infinite") << true << shared << input(Action::rightClick, 0, infinity);
    QTest::newRow("no display chosen") << true << std::optional<DisplayID>() << input(Action::leftClick);
}

void TestRemoteInputInjection::dropsMessagesSilently()
{
    QFETCH(bool, permitted);
    QFETCH(std::optional<DisplayID>, display);
    QFETCH(RemoteInput, message);

    Desk desk;
    desk.events.postEventAllowed = permitted;
    desk.injector.injectInput(message, display);
    QCOMPARE(desk.events.posted, Events());
    QVERIFY(!desk.injector.mouseIsDown());
}

void TestRemoteInputInjection::detectsDoubleClicks_data()
{
    QTest::addColumn<QList<int>>("millisecondsBetween");
    QTest::addColumn<QList<QPointF>>("pointers");
    QTest::addColumn<QList<int>>("expectedClickStates");

    const QPointF here(300, 300);
    QTest::newRow("two quick clicks, then a third single again")
        << QList<int>{0, 200, 200} << QList<QPointF>{here, here, here} << QList<int>{1, 2, 1};
    QTest::newRow("exactly the interval apart") << QList<int>{0, 500} << QList<QPointF>{here, here} << QList<int>{1, 2};
    QTest::newRow("just over the interval") << QList<int>{0, 501} << QList<QPointF>{here, here} << QList<int>{1, 1};
    QTest::newRow("six points apart") << QList<int>{0, 200} << QList<QPointF>{here, here + QPointF(6, 0)}
                                      << QList<int>{1, 1};
    QTest::newRow("under five points apart diagonally")
        << QList<int>{0, 200} << QList<QPointF>{here, here + QPointF(3, 3.9)} << QList<int>{1, 2};
    QTest::newRow("five points apart") << QList<int>{0, 200} << QList<QPointF>{here, here + QPointF(3, 4)}
                                       << QList<int>{1, 1};
}

void TestRemoteInputInjection::detectsDoubleClicks()
{
    QFETCH(QList<int>, millisecondsBetween);
    QFETCH(QList<QPointF>, pointers);
    QFETCH(QList<int>, expectedClickStates);

    Desk desk;
    QList<int> clickStates;
    for (qsizetype i = 0; i < millisecondsBetween.size(); ++i) {
        desk.clock.advance(std::chrono::milliseconds(millisecondsBetween.at(i)));
        desk.events.pointer = pointers.at(i);
        desk.events.posted.clear();
        desk.send(input(Action::leftClick));
        QCOMPARE(desk.events.posted.size(), 2);
        const auto down = std::get<MouseEvent>(desk.events.posted.at(0));
        const auto up = std::get<MouseEvent>(desk.events.posted.at(1));
        QCOMPARE(down.type, MouseEventType::leftMouseDown);
        QCOMPARE(up.type, MouseEventType::leftMouseUp);
        QCOMPARE(up.clickState, down.clickState);
        clickStates.append(down.clickState.value_or(0));
    }
    QCOMPARE(clickStates, expectedClickStates);
}

void TestRemoteInputInjection::dragsWithTheHeldButton()
{
    using enum MouseEventType;
    Desk desk;
    desk.send(input(Action::buttonDown));
    desk.send(input(Action::move, 3, 0));
    desk.send(input(Action::buttonDown)); // a second press is posted too
    desk.send(input(Action::buttonUp));
    desk.send(input(Action::buttonUp)); // nothing is held any more
    desk.send(input(Action::move, 1, 0));

    const QPointF dragged(105.1, 100);
    QCOMPARE(desk.events.posted,
             (Events{mouse(leftMouseDown, {100, 100}), mouse(leftMouseDragged, dragged, std::nullopt),
                     mouse(leftMouseDown, dragged), mouse(leftMouseUp, dragged), moved({106.8, 100})}));
}

void TestRemoteInputInjection::releasesTheButtonWherever()
{
    using enum MouseEventType;
    Desk desk;
    desk.send(input(Action::buttonDown));
    desk.events.pointer = QPointF(5000, -20); // moved off the display by the person's own mouse
    desk.injector.releaseHeldMouseButton();
    desk.send(input(Action::buttonDown));
    desk.events.pointer = std::optional<QPointF>();
    desk.injector.releaseHeldMouseButton();

    QCOMPARE(desk.events.posted, (Events{mouse(leftMouseDown, {100, 100}), mouse(leftMouseUp, {5000, -20}),
                                         mouse(leftMouseDown, {1439, 0}), mouse(leftMouseUp, {0, 0})}));
    QVERIFY(!desk.injector.mouseIsDown());
}

void TestRemoteInputInjection::asksForPermissionForEveryMessage()
{
    Desk desk;
    desk.send(input(Action::scroll, 0, 1));
    desk.events.postEventAllowed = false;
    desk.send(input(Action::scroll, 0, 2));
    desk.events.postEventAllowed = true;
    desk.send(input(Action::scroll, 0, 3));
    QCOMPARE(desk.events.posted, (Events{ScrollWheelEvent{1, 0}, ScrollWheelEvent{3, 0}}));
}

QTEST_APPLESS_MAIN(TestRemoteInputInjection)
#include "tst_remoteinputinjection.moc"
