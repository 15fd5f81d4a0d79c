// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The wlroots backends on headless sway (scripts/with-wayland sway), with wayland_input_log, a
// real fullscreen client, as the witness of what they post, and grim's screenshot as the witness
// of what they capture.

#include "Tarnwick/capture/FramePacer.h"
#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrEventServices.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCaptureService.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreencopyStream.h"
#include "tests/wayland/InputLog.h"

#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <linux/input-event-codes.h>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<tarnwick::InputEvent>)

namespace {

constexpr int timeout = 10'000;
const QString output = u"HEADLESS-1"_s;

// The session's connection and the backends on it, as the program makes them: the input side
// first, while nothing is watched yet, then the loop takes over.
struct Backend {
    std::shared_ptr<WaylandConnection> session;
    std::unique_ptr<WlrEventServices> events;
    std::unique_ptr<WlrScreenCaptureService> screen;

    Backend()
    {
        Result<std::unique_ptr<WaylandConnection>, QString> opened = WaylandConnection::open({});
        if (!opened) {
            qWarning("%s", qUtf8Printable(opened.failure()));
            return;
        }
        session = std::move(opened).value();
        events = std::make_unique<WlrEventServices>(session, 400ms);
        screen = std::make_unique<WlrScreenCaptureService>(session);
        session->watch({});
    }
};

// What one capture delivered and said, in order.
struct CaptureRecord {
    std::unique_ptr<ScreenCapture> capture;
    QList<QImage> frames;
    QStringList errors;
    std::optional<std::optional<QString>> started;

    CaptureRecord(ScreenCaptureService &service, const QString &displayID) : capture(service.makeScreenCapture())
    {
        capture->onFrame = [this](const QByteArray &jpeg) { frames.append(QImage::fromData(jpeg, "JPEG")); };
        capture->onError = [this](const QString &description) { errors.append(description); };
        capture->start(displayID, [this](std::optional<QString> failure) { started = std::move(failure); });
    }
};

// Until no frame has come for half a second, which a capture that copied without waiting for
// damage never reaches. What the pointer's first appearance damages comes first.
bool settles(const CaptureRecord &record)
{
    qsizetype seen = -1;
    return QTest::qWaitFor(
        [&] {
            if (std::exchange(seen, record.frames.size()) == record.frames.size()) {
                return true;
            }
            QTest::qWait(500);
            return false;
        },
        timeout);
}

// A copy stream on this thread, as the capture thread runs it, with the damage each frame's image
// was handed to the encoder with and when it was taken.
struct CopyRecord {
    QList<ImageDamage> damage;
    QList<FramePacer::Clock::time_point> taken;
    QByteArray lastFrame;
    QStringList errors;
    WlrScreencopyStream stream{[this](const QByteArray &jpeg) {
                                   damage.append(stream.lastEncodedDamage());
                                   taken.append(stream.lastFrameTaken());
                                   lastFrame = jpeg;
                               },
                               [this](const QString &description) { errors.append(description); }};
};

// Until no frame has come for half a second.
bool settles(const CopyRecord &record)
{
    qsizetype seen = -1;
    return QTest::qWaitFor(
        [&] {
            if (std::exchange(seen, record.damage.size()) == record.damage.size()) {
                return true;
            }
            QTest::qWait(500);
            return false;
        },
        timeout);
}

MouseEvent mouse(MouseEventType type, QPointF location, MouseButton button = MouseButton::left)
{
    return {type, location, button, std::nullopt};
}

KeyboardEvent key(quint16 virtualKey, bool down, quint64 flags = 0)
{
    return {virtualKey, down, false, flags};
}

KeyboardEvent modifier(quint16 virtualKey, quint64 flags)
{
    return {virtualKey, true, true, flags};
}

// The screen as grim sees it.
QImage screenshot()
{
    QProcess grim;
    grim.start(u"grim"_s, {u"-t"_s, u"ppm"_s, u"-"_s});
    if (!grim.waitForFinished(timeout) || grim.exitCode() != 0) {
        return {};
    }
    return QImage::fromData(grim.readAllStandardOutput(), "PPM");
}

// JPEG moves a flat colour by a step or two.
bool closeTo(QColor shown, QColor expected)
{
    return qAbs(shown.red() - expected.red()) <= 6 && qAbs(shown.green() - expected.green()) <= 6 &&
           qAbs(shown.blue() - expected.blue()) <= 6;
}

bool swaymsg(const QStringList &arguments)
{
    return QProcess::execute(u"swaymsg"_s, arguments) == 0;
}

} // namespace

class TestWlrootsBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theMainDisplayIsTheFirstOutputInPoints();
    void inputReachesTheClient_data();
    void inputReachesTheClient();
    void keysTypeWhatTheLayoutTypes_data();
    void keysTypeWhatTheLayoutTypes();
    void theCompositorsLayoutComesBeforeTheSessionDefaults();
    void aDisplayThatIsNotThereFailsTheStart();
    void framesComeOnlyWhenTheScreenChanges();
    void theLastOfQuickChangesReachesTheFrames();
    void aScreenChangingFasterThanTheFramesKeepsTheirPaceAndItsLastChange();
    void theDamageIsWhatTheCompositorSaysChanged();
    void theDamageLeavesOutWhatDidNotChange();
    void framesShowTheOutputAsItIsShown_data();
    void framesShowTheOutputAsItIsShown();
    void anOutputThatChangesItsSizeEndsTheCapture();
    // Last: it ends the compositor.
    void theCaptureEndsWhenTheCompositorStops();
};

void TestWlrootsBackend::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("SWAYSOCK") &&
                 qEnvironmentVariableIsSet("TARNWICK_TEST_COMPOSITOR_PID"),
             "not inside scripts/with-wayland sway");
}

void TestWlrootsBackend::theMainDisplayIsTheFirstOutputInPoints()
{
    Backend backend;
    QVERIFY(backend.session);
    QVERIFY(backend.events->preflightScreenCaptureAccess());
    QVERIFY(backend.events->preflightPostEventAccess());
    QCOMPARE(backend.events->mainDisplayID(), output);
    QCOMPARE(backend.events->displayBounds(output), QRectF(0, 0, 1920, 1080));
    QCOMPARE(backend.events->displayBounds(u"HEADLESS-9"_s), QRectF());
    QCOMPARE(backend.events->pointerLocation(), QPointF(960, 540));
    const Result<QList<CaptureDisplay>, QString> displays = backend.screen->shareableDisplays();
    QVERIFY(displays);
    QCOMPARE(displays.value(), QList<CaptureDisplay>({{output, QRect(0, 0, 1920, 1080)}}));

    backend.events->post(mouse(MouseEventType::mouseMoved, {100.5, 200}));
    QCOMPARE(backend.events->pointerLocation(), QPointF(100.5, 200));
}

void TestWlrootsBackend::inputReachesTheClient_data()
{
    QTest::addColumn<QList<InputEvent>>("events");
    QTest::addColumn<QStringList>("received");

    const QPointF at(300, 200);
    QTest::newRow("move") << QList<InputEvent>{mouse(MouseEventType::mouseMoved, {1234.7, 456.2})}
                          << QStringList{u"motion 1234 456"_s};
    QTest::newRow("the far corner") << QList<InputEvent>{mouse(MouseEventType::mouseMoved, {1919, 1079})}
                                    << QStringList{u"motion 1919 1079"_s};
    QTest::newRow("left click") << QList<InputEvent>{mouse(MouseEventType::leftMouseDown, at),
                                                     mouse(MouseEventType::leftMouseUp, at)}
                                << QStringList{u"motion 300 200"_s, u"button 272 pressed"_s, u"button 272 released"_s};
    QTest::newRow("right click") << QList<InputEvent>{mouse(MouseEventType::rightMouseDown, at, MouseButton::right),
                                                      mouse(MouseEventType::rightMouseUp, at, MouseButton::right)}
                                 << QStringList{u"motion 300 200"_s, u"button 273 pressed"_s, u"button 273 released"_s};
    QTest::newRow("drag") << QList<InputEvent>{mouse(MouseEventType::leftMouseDown, at),
                                               mouse(MouseEventType::leftMouseDragged, {400, 250}),
                                               mouse(MouseEventType::leftMouseUp, {400, 250})}
                          << QStringList{u"motion 300 200"_s, u"button 272 pressed"_s, u"motion 400 250"_s,
                                         u"button 272 released"_s};
    // 50 pixels a step, the rest kept; the phone's wheels grow up and left, Wayland's axes down
    // and right.
    QTest::newRow("scroll down") << QList<InputEvent>{ScrollWheelEvent{-60, 0}, ScrollWheelEvent{-40, 0}}
                                 << QStringList{u"axis_discrete vertical 1"_s, u"axis vertical 15"_s,
                                                u"axis_discrete vertical 1"_s, u"axis vertical 15"_s};
    QTest::newRow("scroll up two steps") << QList<InputEvent>{ScrollWheelEvent{100, 0}}
                                         << QStringList{u"axis_discrete vertical -2"_s, u"axis vertical -30"_s};
    QTest::newRow("scroll left") << QList<InputEvent>{ScrollWheelEvent{0, 75}}
                                 << QStringList{u"axis_discrete horizontal -1"_s, u"axis horizontal -15"_s};
    QTest::newRow("less than a step") << QList<InputEvent>{ScrollWheelEvent{-49, 49}} << QStringList{};
    // As the host sends a key with shift: the modifier's change, the key, the change back.
    QTest::newRow("shift a") << QList<InputEvent>{modifier(56, 0x20000), key(0, true, 0x20000), key(0, false, 0x20000),
                                                  KeyboardEvent{56, false, true, 0}}
                             << QStringList{u"key 42 pressed"_s, u"key 30 pressed"_s, u"text A"_s, u"key 30 released"_s,
                                            u"key 42 released"_s};
    QTest::newRow("return") << QList<InputEvent>{key(36, true), key(36, false)}
                            << QStringList{u"key 28 pressed"_s, u"key 28 released"_s};
    // Caps Lock toggles on every change of its flag, so it is as before after the key.
    QTest::newRow("caps lock") << QList<InputEvent>{modifier(57, 0x10000),   key(11, true, 0x10000),
                                                    key(11, false, 0x10000), KeyboardEvent{57, false, true, 0},
                                                    key(11, true),           key(11, false)}
                               << QStringList{u"key 58 pressed"_s,  u"key 58 released"_s, u"key 48 pressed"_s,
                                              u"text B"_s,          u"key 48 released"_s, u"key 58 pressed"_s,
                                              u"key 58 released"_s, u"key 48 pressed"_s,  u"text b"_s,
                                              u"key 48 released"_s};
    QTest::newRow("fn has no key") << QList<InputEvent>{modifier(63, 0x800000)} << QStringList{};
}

void TestWlrootsBackend::inputReachesTheClient()
{
    QFETCH(QList<InputEvent>, events);
    QFETCH(QStringList, received);

    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    Backend backend;
    QVERIFY(backend.session);
    QVERIFY(client.waitForKeymap(u"English (US)"_s));
    // The pointer somewhere known first, where no row's motion goes.
    backend.events->post(mouse(MouseEventType::mouseMoved, {10, 10}));
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 10 10"_s), timeout);
    client.clear();

    for (const InputEvent &event : events) {
        backend.events->post(event);
    }
    // A last move that no row makes marks the end of what the row sent.
    backend.events->post(mouse(MouseEventType::mouseMoved, {5, 5}));
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion 5 5"_s), timeout);
    QStringList lines = client.input();
    lines.removeLast();
    QCOMPARE(lines, received);
}

void TestWlrootsBackend::keysTypeWhatTheLayoutTypes_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QList<quint16>>("keys");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("layoutName");

    // Mac positions: 6 Z, 16 Y, 41 ;, 39 ', 27 -, 10 the ISO key, 33 [, 30 ], 44 /.
    const QList<quint16> keys{6, 16, 41, 39, 27, 10, 33, 30, 44};
    QTest::newRow("us") << "us"_ba << keys << u"zy;'-<[]/"_s << u"English (US)"_s;
    QTest::newRow("de") << "de"_ba << keys << u"yzöäß<ü+-"_s << u"German"_s;
}

void TestWlrootsBackend::keysTypeWhatTheLayoutTypes()
{
    QFETCH(QByteArray, layout);
    QFETCH(QList<quint16>, keys);
    QFETCH(QString, typed);

    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    QFETCH(QString, layoutName);
    // The headless compositor has no keyboard of its own, so the session's defaults decide.
    qputenv("XKB_DEFAULT_LAYOUT", layout);
    Backend backend;
    QVERIFY(backend.session);
    QVERIFY(client.waitForKeymap(layoutName));
    for (const quint16 virtualKey : keys) {
        backend.events->post(key(virtualKey, true));
        backend.events->post(key(virtualKey, false));
    }
    QTRY_COMPARE_WITH_TIMEOUT(client.input().filter(QRegularExpression(u"^key \\d+ released$"_s)).size(), keys.size(),
                              timeout);
    QString text;
    for (const QString &line : client.input()) {
        if (line.startsWith(u"text "_s)) {
            text += line.mid(5);
        }
    }
    QCOMPARE(text, typed);
}

void TestWlrootsBackend::theCompositorsLayoutComesBeforeTheSessionDefaults()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    qputenv("XKB_DEFAULT_LAYOUT", "de");
    Backend german;
    QVERIFY(german.session);
    QVERIFY(client.waitForKeymap(u"German"_s));
    german.events->post(key(6, true));
    german.events->post(key(6, false));
    QTRY_VERIFY_WITH_TIMEOUT(client.input().contains(u"text y"_s), timeout);

    // The seat's keyboard is now the German one, which the compositor hands every client.
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    Backend second;
    QVERIFY(second.session);
    client.clear();
    second.events->post(key(6, true));
    second.events->post(key(6, false));
    QTRY_COMPARE_WITH_TIMEOUT(client.input().filter(u"text "_s), QStringList{u"text y"_s}, timeout);
}

void TestWlrootsBackend::aDisplayThatIsNotThereFailsTheStart()
{
    Backend backend;
    QVERIFY(backend.session);
    CaptureRecord record(*backend.screen, u"HEADLESS-9"_s);
    QTRY_VERIFY_WITH_TIMEOUT(record.started.has_value(), timeout);
    QCOMPARE(*record.started, u"The display “HEADLESS-9” isn’t connected."_s);
    // A failed start leaves nothing running: the capture can start again.
    record.capture->start(output, [&](std::optional<QString> failure) { record.started = std::move(failure); });
    QTRY_VERIFY_WITH_TIMEOUT(!record.frames.isEmpty(), timeout);
    QCOMPARE(*record.started, std::nullopt);
}

void TestWlrootsBackend::framesComeOnlyWhenTheScreenChanges()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    Backend backend;
    QVERIFY(backend.session);
    CaptureRecord record(*backend.screen, output);
    QTRY_VERIFY_WITH_TIMEOUT(record.started.has_value(), timeout);
    QCOMPARE(*record.started, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!record.frames.isEmpty(), timeout);
    QCOMPARE(record.frames.first().size(), QSize(1440, 810));

    // Nothing changes: the compositor answers no copy.
    QVERIFY(settles(record));
    const qsizetype still = record.frames.size();
    QTest::qWait(600);
    QCOMPARE(record.frames.size(), still);

    const QColor before = record.frames.last().pixelColor(720, 405);
    client.changeColour();
    QTRY_COMPARE_WITH_TIMEOUT(record.frames.size(), still + 1, timeout);
    QVERIFY(!closeTo(record.frames.last().pixelColor(720, 405), before));
    QCOMPARE(record.frames.last().size(), QSize(1440, 810));
    QVERIFY(record.errors.isEmpty());
}

// Changes that come faster than the frames: the copy held back by the pacer still brings the
// last one, and then the screen is still.
void TestWlrootsBackend::theLastOfQuickChangesReachesTheFrames()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    Backend backend;
    QVERIFY(backend.session);
    CaptureRecord record(*backend.screen, output);
    // A loaded machine may take longer for the first frame than a quiet spell lasts.
    QTRY_VERIFY_WITH_TIMEOUT(!record.frames.isEmpty(), timeout);
    QVERIFY(settles(record));

    for (int change = 0; change < 5; ++change) {
        client.changeColour();
        QTest::qWait(10);
    }
    // On a loaded machine the last change may reach the screen and the frames late: what counts is
    // that the frames come to show the screen as it is, not how soon.
    QColor shown;
    QColor last;
    const bool caughtUp = QTest::qWaitFor(
        [&] {
            last = screenshot().pixelColor(960, 540);
            shown = record.frames.last().pixelColor(720, 405);
            return last.isValid() && closeTo(shown, last);
        },
        timeout);
    QVERIFY2(caughtUp, qPrintable(shown.name() + u" shown, "_s + last.name() + u" last"_s));
}

// The compositor shows a change at its next repaint, which a copy asked for only once the pacer
// allows a frame waits for: the copy is there already, held until its turn, and the frames are
// taken a fifteenth of a second apart, none sooner, the last showing the last change. How many
// come a second is the session benchmark's to say: a loaded machine makes them late.
void TestWlrootsBackend::aScreenChangingFasterThanTheFramesKeepsTheirPaceAndItsLastChange()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    Backend backend;
    QVERIFY(backend.session);
    CopyRecord record;
    QCOMPARE(record.stream.open({}, output), std::nullopt);
    QVERIFY(settles(record));

    // A hundred changes a second, more than the compositor's sixty repaints.
    QTimer changes;
    changes.setTimerType(Qt::PreciseTimer);
    QObject::connect(&changes, &QTimer::timeout, [&] { client.changeSquare(); });
    changes.start(10ms);
    const qsizetype first = record.taken.size();
    constexpr qsizetype gaps = 30;
    QTRY_VERIFY_WITH_TIMEOUT(record.taken.size() > first + gaps, timeout);
    changes.stop();

    const auto milliseconds = [](FramePacer::Clock::duration duration) {
        return QString::number(std::chrono::duration<double, std::milli>(duration).count());
    };
    for (qsizetype frame = first + 1; frame <= first + gaps; ++frame) {
        const FramePacer::Clock::duration gap = record.taken[frame] - record.taken[frame - 1];
        QVERIFY2(gap >= FramePacer::minimumFrameInterval,
                 qPrintable(u"frame %1 taken %2 ms after the one before"_s.arg(frame).arg(milliseconds(gap))));
    }
    QVERIFY(settles(record));
    const QPoint square = InputLog::square.center();
    const QColor last = screenshot().pixelColor(square);
    const QColor shown =
        QImage::fromData(record.lastFrame, "JPEG").pixelColor(square.x() * 1440 / 1920, square.y() * 810 / 1080);
    QVERIFY2(closeTo(shown, last), qPrintable(shown.name() + u" shown, "_s + last.name() + u" last"_s));
    QVERIFY(record.errors.isEmpty());
}

void TestWlrootsBackend::theDamageIsWhatTheCompositorSaysChanged()
{
    InputLog client;
    QVERIFY(client.waitUntilReady(u"1920 1080"_s));
    // A seat with a pointer, as a desktop has: on one without, sway 1.7 answers every copy at once
    // with the whole output damaged.
    Backend backend;
    QVERIFY(backend.session);
    CopyRecord record;
    QCOMPARE(record.stream.open({}, output), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!record.damage.isEmpty(), timeout);
    QVERIFY(record.damage.first().isAll());
    QVERIFY(settles(record));

    // The output is 1920×1080 at scale 1 and the client fills it from its corner: the client's
    // pixels are the output's.
    const qsizetype before = record.damage.size();
    client.changeSquare();
    QTRY_VERIFY_WITH_TIMEOUT(record.damage.size() > before, timeout);
    QVERIFY(settles(record));
    QRegion damaged;
    for (qsizetype frame = before; frame < record.damage.size(); ++frame) {
        QVERIFY(!record.damage[frame].isAll());
        for (const QRect &rectangle : record.damage[frame].rectangles()) {
            damaged += rectangle;
        }
    }
    QVERIFY(QRegion(InputLog::square).subtracted(damaged).isEmpty());
    QVERIFY2(damaged.boundingRect().width() < 1920 / 2 && damaged.boundingRect().height() < 1080 / 2,
             qPrintable(u"%1,%2 %3×%4"_s.arg(damaged.boundingRect().x())
                            .arg(damaged.boundingRect().y())
                            .arg(damaged.boundingRect().width())
                            .arg(damaged.boundingRect().height())));
    QVERIFY(record.errors.isEmpty());
}

// The compositor says what changed since the last copy as one box around all of it: the pointer
// jumping between two corners would have every row between them made again.
void TestWlrootsBackend::theDamageLeavesOutWhatDidNotChange()
{
    // No client, which would answer the pointer by changing all of its colour.
    Backend backend;
    QVERIFY(backend.session);
    CopyRecord record;
    QCOMPARE(record.stream.open({}, output), std::nullopt);
    const QPointF top(100, 100);
    const QPointF bottom(1500, 1000);
    backend.events->post(mouse(MouseEventType::mouseMoved, top));
    QVERIFY(settles(record));

    const qsizetype before = record.damage.size();
    QTimer jumps;
    QObject::connect(&jumps, &QTimer::timeout, [&, at = top]() mutable {
        at = at == top ? bottom : top;
        backend.events->post(mouse(MouseEventType::mouseMoved, at));
    });
    jumps.start(50ms);
    QTRY_VERIFY_WITH_TIMEOUT(record.damage.size() > before + 10, timeout);
    jumps.stop();
    QVERIFY(settles(record));

    const QRect between(0, 200, 1920, 700);
    QRegion damaged;
    for (qsizetype frame = before; frame < record.damage.size(); ++frame) {
        for (const QRect &rectangle : record.damage[frame].rectangles()) {
            QVERIFY2(!rectangle.intersects(between), qPrintable(u"frame %1: %2,%3 %4×%5"_s.arg(frame)
                                                                    .arg(rectangle.x())
                                                                    .arg(rectangle.y())
                                                                    .arg(rectangle.width())
                                                                    .arg(rectangle.height())));
            damaged += rectangle;
        }
    }
    QVERIFY(damaged.boundingRect().top() < between.top() && damaged.boundingRect().bottom() > between.bottom());
    // Nothing that changed was left out: the last frame is the one a capture started now makes.
    CopyRecord fresh;
    QCOMPARE(fresh.stream.open({}, output), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.lastFrame.isEmpty(), timeout);
    QVERIFY(fresh.damage.first().isAll());
    QVERIFY(record.lastFrame == fresh.lastFrame);
    QVERIFY(record.errors.isEmpty());
}

void TestWlrootsBackend::framesShowTheOutputAsItIsShown_data()
{
    QTest::addColumn<QString>("transform");
    QTest::addColumn<bool>("whileCapturing");
    QTest::addColumn<QSize>("points");
    QTest::addColumn<QSize>("frame");

    // sway's names, which turn clockwise: its 90 is wl_output's 270.
    QTest::newRow("normal") << u"normal"_s << false << QSize(1920, 1080) << QSize(1440, 810);
    QTest::newRow("90") << u"90"_s << false << QSize(1080, 1920) << QSize(562, 1000);
    QTest::newRow("flipped 90") << u"flipped-90"_s << false << QSize(1080, 1920) << QSize(562, 1000);
    // Half a turn keeps the size, so the capture goes on, turned from then on.
    QTest::newRow("180 while capturing") << u"180"_s << true << QSize(1920, 1080) << QSize(1440, 810);
}

// The client's square at its top left is where the person sees it, as grim shows the screen, in
// frames of the size the hello announces, and the pointer goes where the person points.
void TestWlrootsBackend::framesShowTheOutputAsItIsShown()
{
    QFETCH(QString, transform);
    QFETCH(bool, whileCapturing);
    QFETCH(QSize, points);
    QFETCH(QSize, frame);

    const auto restore = qScopeGuard([] { swaymsg({u"output"_s, output, u"transform"_s, u"normal"_s}); });
    std::optional<Backend> backend;
    std::optional<CaptureRecord> record;
    if (whileCapturing) {
        backend.emplace();
        QVERIFY(backend->session);
        record.emplace(*backend->screen, output);
        QTRY_VERIFY_WITH_TIMEOUT(!record->frames.isEmpty(), timeout);
    }
    QVERIFY(swaymsg({u"output"_s, output, u"transform"_s, transform}));
    InputLog client;
    QVERIFY(client.waitUntilReady(u"%1 %2"_s.arg(points.width()).arg(points.height())));
    if (!whileCapturing) {
        backend.emplace();
        QVERIFY(backend->session);
        QCOMPARE(backend->screen->shareableDisplays().value().first().frame, QRect(QPoint(0, 0), points));
        record.emplace(*backend->screen, output);
    }
    QVERIFY(settles(*record));
    const qsizetype before = record->frames.size();
    client.changeSquare();
    QTRY_VERIFY_WITH_TIMEOUT(record->frames.size() > before, timeout);
    QVERIFY(settles(*record));

    const QImage shown = screenshot();
    QCOMPARE(shown.size(), points);
    const auto inFrame = [&](QPoint at) {
        return QPoint(at.x() * frame.width() / points.width(), at.y() * frame.height() / points.height());
    };
    // The square's middle, and the same place from the other three corners, which the square's
    // colour is not. A loaded machine may take longer than the quiet spell above to send the
    // square's change: it must come.
    const QPoint square = InputLog::square.center();
    QTRY_VERIFY_WITH_TIMEOUT(closeTo(record->frames.last().pixelColor(inFrame(square)), shown.pixelColor(square)),
                             timeout);
    QVERIFY(record->errors.isEmpty());
    const QImage &last = record->frames.last();
    QCOMPARE(last.size(), frame);
    const QPoint far(points.width() - 1 - square.x(), points.height() - 1 - square.y());
    for (const QPoint at : {square, QPoint(far.x(), square.y()), QPoint(square.x(), far.y()), far}) {
        QVERIFY2(closeTo(last.pixelColor(inFrame(at)), shown.pixelColor(at)),
                 qPrintable(u"%1,%2: %3 shown, %4 on the screen"_s.arg(at.x()).arg(at.y()).arg(
                     last.pixelColor(inFrame(at)).name(), shown.pixelColor(at).name())));
        if (at != square) {
            QVERIFY(!closeTo(shown.pixelColor(at), shown.pixelColor(square)));
        }
    }

    backend->events->post(mouse(MouseEventType::mouseMoved, {double(points.width() - 10), 10}));
    QTRY_VERIFY_WITH_TIMEOUT(client.lines().contains(u"motion %1 10"_s.arg(points.width() - 10)), timeout);
}

// Headless sway 1.7 can neither switch an output off (its backend refuses the commit, though
// swaymsg reports success) nor unplug one, so another size stands for the output the phone was
// told about going away; tst_outputheads has outputs switched off.
void TestWlrootsBackend::anOutputThatChangesItsSizeEndsTheCapture()
{
    QVERIFY(swaymsg({u"create_output"_s}));
    Backend backend;
    QVERIFY(backend.session);
    QTRY_COMPARE_WITH_TIMEOUT(backend.session->outputs().size(), 2, timeout);
    const QString second = backend.session->outputs().last().name;
    CaptureRecord record(*backend.screen, second);
    QTRY_VERIFY_WITH_TIMEOUT(!record.frames.isEmpty(), timeout);

    QVERIFY(swaymsg({u"output"_s, second, u"mode"_s, u"1280x720"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(record.errors, QStringList{u"The display “%1” changed its size."_s.arg(second)}, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(backend.events->displayBounds(second).size(), QSizeF(1280, 720), timeout);
    QCOMPARE(backend.events->mainDisplayID(), output);
}

void TestWlrootsBackend::theCaptureEndsWhenTheCompositorStops()
{
    Backend backend;
    QVERIFY(backend.session);
    CaptureRecord record(*backend.screen, output);
    QTRY_COMPARE_WITH_TIMEOUT(record.frames.size(), 1, timeout);

    QVERIFY(::kill(qEnvironmentVariable("TARNWICK_TEST_COMPOSITOR_PID").toInt(), SIGTERM) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(record.errors.size(), 1, timeout);
    QVERIFY2(record.errors.first().startsWith(u"The connection to the Wayland display “"_s) &&
                 record.errors.first().endsWith(u"” was lost."_s),
             qPrintable(record.errors.first()));
    QTRY_VERIFY_WITH_TIMEOUT(backend.session->hasFailed(), timeout);
    QVERIFY(!backend.events->preflightPostEventAccess());
    QVERIFY(!backend.events->preflightScreenCaptureAccess());
    QVERIFY(!backend.screen->shareableDisplays());
    // Posting to a compositor that is gone does nothing, and says nothing.
    backend.events->post(mouse(MouseEventType::mouseMoved, {1, 1}));
}

QTEST_GUILESS_MAIN(TestWlrootsBackend)
#include "tst_wlrootsbackend.moc"
