// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs on a private Xvfb (scripts/with-xvfb): one 3840×1080 screen split into the monitors LEFT
// (0,0) and the primary RIGHT (1920,0).

#include "RootPainter.h"

#include "Tarnwick/platform/linux/X11ScreenCapture.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"
#include "Tarnwick/platform/linux/X11ScreenDamage.h"
#include "Tarnwick/platform/linux/X11ScreenGrabber.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QTest>

#include <cstring>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

const QRect leftMonitor(0, 0, 1920, 1080);
const QRect rightMonitor(1920, 0, 1920, 1080);

// How long a frame may take to arrive; a quiet period is judged by a much shorter wait.
constexpr int frameTimeout = 5000;
constexpr int quietPeriod = 400;

struct Received {
    QList<QImage> frames;
    QStringList errors;
};

void record(ScreenCapture &capture, Received &received)
{
    capture.onFrame = [&received](const QByteArray &jpeg) {
        QImage image;
        if (!image.loadFromData(jpeg, "JPEG")) {
            image = QImage(1, 1, QImage::Format_RGB32); // a frame that decodes to nothing fails every size check
        }
        received.frames.append(image);
    };
    capture.onError = [&received](const QString &description) { received.errors.append(description); };
}

// The completion's result, once it arrives: empty for a started capture.
std::optional<QString> startResult(ScreenCapture &capture, const QString &displayID)
{
    std::optional<std::optional<QString>> result;
    capture.start(displayID, [&result](std::optional<QString> failure) { result = std::move(failure); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, frameTimeout)) {
        return u"start did not complete"_s;
    }
    return *result;
}

bool near(QRgb actual, QColor expected)
{
    constexpr int tolerance = 24;
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

// Dark pixels in the 13×13 square around the point: the server's default pointer is a small dark
// cross on its hot spot.
int darkPixelsAround(const QImage &frame, QPoint point)
{
    int dark = 0;
    for (int y = point.y() - 6; y <= point.y() + 6; ++y) {
        for (int x = point.x() - 6; x <= point.x() + 6; ++x) {
            dark += qGray(frame.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

// The names the kernel knows this process's threads by (at most 15 characters each).
QStringList threadNames()
{
    QStringList names;
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        if (comm.open(QIODevice::ReadOnly)) {
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
        }
    }
    return names;
}

bool samePixels(const BgraImageView &a, const BgraImageView &b)
{
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    for (int row = 0; row < a.height; ++row) {
        if (std::memcmp(a.pixels + a.bytesPerLine * row, b.pixels + b.bytesPerLine * row, std::size_t(a.width) * 4) !=
            0) {
            return false;
        }
    }
    return true;
}

QRegion regionOf(const ImageDamage &damage)
{
    QRegion region;
    for (const QRect &rectangle : damage.rectangles()) {
        region += rectangle;
    }
    return region;
}

bool covers(const QRegion &region, QRect rectangle)
{
    return QRegion(rectangle).subtracted(region).isEmpty();
}

// The pointer image's neighbourhood of its hot spot, which any pointer rectangle covers.
QRect aroundHotSpot(QPoint hotSpot)
{
    return {hotSpot - QPoint(2, 2), QSize(5, 5)};
}

void xrandr(const QStringList &arguments)
{
    QProcess process;
    process.start(u"xrandr"_s, arguments);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestX11ScreenCapture : public QObject {
    Q_OBJECT

    RootPainter m_painter;

private Q_SLOTS:
    void init();
    void listsMonitorsPrimaryFirst();
    void startsWithTheMonitorsContent();
    void framesOnlyWhenTheMonitorChanges();
    void drawsThePointerIn();
    void pointerMovesMakeFrames();
    void keptImageIsReadAgainOnlyWhereItChanged();
    void stopEndsFrames();
    void destroyedCaptureDeliversNothingLate();
    void startFails_data();
    void startFails();
    void monitorRemovedEndsCapture();
    void serverGoneEndsCapture();
};

void TestX11ScreenCapture::init()
{
    QVERIFY2(m_painter.isConnected(), "no X server: run this test through scripts/with-xvfb");
    m_painter.clear();
    m_painter.movePointer({0, 0});
}

void TestX11ScreenCapture::listsMonitorsPrimaryFirst()
{
    X11ScreenCaptureService service;
    const Result<QList<CaptureDisplay>, QString> displays = service.shareableDisplays();
    QVERIFY2(displays.ok(), qPrintable(displays.ok() ? QString() : displays.failure()));
    QCOMPARE(displays.value(), QList<CaptureDisplay>({{u"RIGHT"_s, rightMonitor}, {u"LEFT"_s, leftMonitor}}));
}

void TestX11ScreenCapture::startsWithTheMonitorsContent()
{
    m_painter.fill(rightMonitor, Qt::blue);
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QVERIFY(threadNames().contains(u"Pellomark.captu"_s));
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);
    const QImage &frame = received.frames.first();
    QCOMPARE(frame.size(), QSize(1440, 810));
    QVERIFY(near(frame.pixel(720, 405), Qt::blue));
    QVERIFY(received.errors.isEmpty());
}

void TestX11ScreenCapture::framesOnlyWhenTheMonitorChanges()
{
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1); // a still screen gives nothing

    m_painter.fill(leftMonitor, Qt::white);
    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1); // nor does the other monitor

    // A change of part of the monitor, even where it touches the other one.
    m_painter.fill(QRect(1800, 100, 400, 300), Qt::red);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 2, frameTimeout);
    const QImage &frame = received.frames.last();
    QVERIFY(near(frame.pixel(100, 150), Qt::red));   // 1950,200 on the screen
    QVERIFY(near(frame.pixel(720, 405), Qt::black)); // untouched

    // Windows of other clients change the monitor as much as drawing on the root window does.
    m_painter.showWindow(QRect(2400, 500, 300, 200), Qt::green);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 3, frameTimeout);
    QVERIFY(near(received.frames.last().pixel(470, 450), Qt::green)); // 2547,600 on the screen
    QVERIFY(received.errors.isEmpty());
}

void TestX11ScreenCapture::drawsThePointerIn()
{
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    m_painter.fill(rightMonitor, Qt::white);
    m_painter.movePointer(rightMonitor.center());
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    // Around it the screen shows through the transparent part of the pointer image unchanged.
    const QImage &frame = received.frames.first();
    const QPoint hotSpot(720, 405);
    QVERIFY2(darkPixelsAround(frame, hotSpot) >= 5, "the pointer is drawn");
    for (const QPoint offset : {QPoint(-20, -20), QPoint(20, 20), QPoint(-20, 20), QPoint(20, -20)}) {
        QVERIFY(near(frame.pixel(hotSpot + offset), Qt::white));
    }
}

void TestX11ScreenCapture::pointerMovesMakeFrames()
{
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    m_painter.fill(rightMonitor, Qt::white);
    m_painter.movePointer({100, 100});
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    m_painter.movePointer({300, 300}); // on the other monitor
    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1);

    // 1920 + 400, 200 on the screen is 300, 150 in the frame.
    m_painter.movePointer({2320, 200});
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 2, frameTimeout);
    QVERIFY(darkPixelsAround(received.frames.last(), {300, 150}) >= 5);

    // Leaving the monitor takes the pointer out of the frame.
    m_painter.movePointer({300, 300});
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 3, frameTimeout);
    QCOMPARE(darkPixelsAround(received.frames.last(), {300, 150}), 0);
    QVERIFY(received.errors.isEmpty());
}

// The monitor's image kept in shared memory, looked at as the capture does: the damage so far,
// then a grab of it. Each look must give what a grab of the whole monitor gives.
void TestX11ScreenCapture::keptImageIsReadAgainOnlyWhereItChanged()
{
    Result<std::unique_ptr<X11Connection>, QString> opened = X11Connection::open({});
    QVERIFY(opened);
    const std::unique_ptr<X11Connection> connection = std::move(opened).value();
    QCOMPARE(X11ScreenDamage::unsupportedReason(*connection), std::nullopt);
    X11ScreenDamage screenDamage(*connection);
    X11ScreenGrabber kept(*connection, rightMonitor.size());
    QVERIFY(kept.usesSharedMemory());
    const auto look = [&]() -> std::optional<std::pair<BgraImageView, ImageDamage>> {
        std::optional<ImageDamage> damage = screenDamage.take(rightMonitor);
        if (!damage) {
            return std::nullopt;
        }
        const std::optional<BgraImageView> image = kept.grab(rightMonitor, *damage);
        return image ? std::optional(std::pair(*image, *damage)) : std::nullopt;
    };
    const auto matchesWholeGrab = [&](const BgraImageView &image) {
        X11ScreenGrabber whole(*connection, rightMonitor.size());
        ImageDamage damage(rightMonitor.size());
        const std::optional<BgraImageView> wholeImage = whole.grab(rightMonitor, damage);
        return wholeImage && damage.isAll() && samePixels(image, *wholeImage);
    };

    m_painter.fill(rightMonitor, Qt::white);
    m_painter.movePointer({2300, 300});
    std::optional<std::pair<BgraImageView, ImageDamage>> seen = look();
    QVERIFY(seen);
    QVERIFY(seen->second.isAll()); // the first look
    QVERIFY(matchesWholeGrab(seen->first));

    // A small change and a move of the pointer: its old place shows the screen again.
    const QRect changed(80, 100, 50, 40); // in the monitor's pixels
    m_painter.fill(changed.translated(rightMonitor.topLeft()), Qt::red);
    m_painter.movePointer({2600, 700});
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    QRegion damage = regionOf(seen->second);
    QVERIFY(!seen->second.isAll());
    QVERIFY(covers(damage, changed));
    QVERIFY(covers(damage, aroundHotSpot({380, 300})));
    QVERIFY(covers(damage, aroundHotSpot({680, 700})));
    int area = 0;
    for (const QRect &rectangle : damage) {
        area += rectangle.width() * rectangle.height();
    }
    QVERIFY2(area < rightMonitor.width() * rightMonitor.height() / 100, qPrintable(QString::number(area)));

    // Only the pointer moves: the change already taken is not read again.
    m_painter.movePointer({2400, 500});
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    damage = regionOf(seen->second);
    QVERIFY(covers(damage, aroundHotSpot({680, 700})));
    QVERIFY(covers(damage, aroundHotSpot({480, 500})));
    QVERIFY(!damage.intersects(changed));

    // A window of another client, under the pointer.
    m_painter.showWindow(QRect(2350, 450, 200, 100), Qt::green);
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    QVERIFY(covers(regionOf(seen->second), QRect(430, 450, 200, 100)));

    // A change away from the still pointer's rows: the pointer stays drawn, its rows unread.
    const QRect away(80, 200, 50, 40);
    m_painter.fill(away.translated(rightMonitor.topLeft()), Qt::blue);
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    damage = regionOf(seen->second);
    QVERIFY(covers(damage, away));
    QVERIFY(!damage.intersects(aroundHotSpot({480, 500})));

    // A change on the still pointer's rows, beside it: reading them wipes the pointer there, so
    // it is read whole and drawn again.
    const QRect beside(20, 499, 40, 3);
    m_painter.fill(beside.translated(rightMonitor.topLeft()), Qt::blue);
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    QVERIFY(covers(regionOf(seen->second), aroundHotSpot({480, 500})));

    // The still pointer takes another image, and nothing else changes.
    constexpr std::uint16_t crosshair = 34; // in the cursor font
    m_painter.showPointer(crosshair);
    seen = look();
    QVERIFY(seen);
    QVERIFY(matchesWholeGrab(seen->first));
    QVERIFY(covers(regionOf(seen->second), aroundHotSpot({480, 500})));
}

void TestX11ScreenCapture::stopEndsFrames()
{
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    capture.stop(); // never started: nothing to do
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    m_painter.fill(rightMonitor, Qt::green);
    capture.stop();
    capture.stop();
    m_painter.fill(rightMonitor, Qt::red);
    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1);

    // The same object starts again, with the screen as it is now.
    QCOMPARE(startResult(capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 2, frameTimeout);
    QVERIFY(near(received.frames.last().pixel(720, 405), Qt::red));
    QVERIFY(received.errors.isEmpty());
}

void TestX11ScreenCapture::destroyedCaptureDeliversNothingLate()
{
    Received received;
    auto capture = std::make_unique<X11ScreenCapture>();
    record(*capture, received);
    QCOMPARE(startResult(*capture, u"RIGHT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    // Frames of these changes are being made while the object goes.
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        m_painter.fill(rightMonitor, colour);
    }
    capture.reset();
    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1);
}

void TestX11ScreenCapture::startFails_data()
{
    QTest::addColumn<QByteArray>("xDisplay");
    QTest::addColumn<QString>("displayID");
    QTest::addColumn<QString>("failure");

    QTest::newRow("no such monitor") << QByteArray() << u"MIDDLE"_s << u"The display “MIDDLE” isn’t connected."_s;
    QTest::newRow("no X server") << QByteArray(":65000") << u"RIGHT"_s << u"Can’t connect to the X display “:65000”."_s;
}

void TestX11ScreenCapture::startFails()
{
    QFETCH(QByteArray, xDisplay);
    QFETCH(QString, displayID);
    QFETCH(QString, failure);

    X11ScreenCapture capture(xDisplay);
    Received received;
    record(capture, received);
    QCOMPARE(startResult(capture, displayID), std::optional(failure));
    capture.stop(); // nothing left to stop

    if (xDisplay.isEmpty()) {
        // A failed start leaves the object ready for another.
        QCOMPARE(startResult(capture, u"LEFT"_s), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);
    } else {
        const Result<QList<CaptureDisplay>, QString> displays = X11ScreenCaptureService(xDisplay).shareableDisplays();
        QVERIFY(!displays.ok());
        QCOMPARE(displays.failure(), failure);
    }
    QVERIFY(received.errors.isEmpty());
}

void TestX11ScreenCapture::monitorRemovedEndsCapture()
{
    X11ScreenCapture capture;
    Received received;
    record(capture, received);
    QCOMPARE(startResult(capture, u"LEFT"_s), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);

    xrandr({u"--delmonitor"_s, u"LEFT"_s});
    QTRY_COMPARE_WITH_TIMEOUT(received.errors, QStringList({u"The display “LEFT” was disconnected."_s}), frameTimeout);
    xrandr({u"--setmonitor"_s, u"LEFT"_s, u"1920/508x1080/286+0+0"_s, u"screen"_s});

    m_painter.fill(leftMonitor, Qt::white);
    QTest::qWait(quietPeriod);
    QCOMPARE(received.frames.size(), 1);
    QCOMPARE(received.errors.size(), 1);
}

// A server of this test's own, so that it can go away. Without shared memory, as a remote
// server would be, so its frames come through plain GetImage.
void TestX11ScreenCapture::serverGoneEndsCapture()
{
    QProcess server;
    server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s,
                             u"-noreset"_s, u"-extension"_s, u"MIT-SHM"_s});
    QVERIFY(server.waitForStarted());
    QByteArray number;
    while (!number.endsWith('\n') && server.waitForReadyRead(frameTimeout)) {
        number += server.readAllStandardOutput();
    }
    QVERIFY2(number.endsWith('\n'), "Xvfb did not report its display");
    const QByteArray xDisplay = ':' + number.trimmed();

    RootPainter painter(xDisplay);
    QVERIFY(painter.isConnected());
    painter.fill(QRect(0, 0, 1280, 800), Qt::green);

    X11ScreenCaptureService service(xDisplay);
    const Result<QList<CaptureDisplay>, QString> displays = service.shareableDisplays();
    QVERIFY(displays.ok() && !displays.value().isEmpty());
    const std::unique_ptr<ScreenCapture> capture = service.makeScreenCapture();
    Received received;
    record(*capture, received);
    QCOMPARE(startResult(*capture, displays.value().first().displayID), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(received.frames.size(), 1, frameTimeout);
    QCOMPARE(received.frames.first().size(), QSize(1280, 800));
    QVERIFY(near(received.frames.first().pixel(200, 200), Qt::green)); // away from the pointer in the middle

    server.terminate();
    QVERIFY(server.waitForFinished(frameTimeout) || (server.kill(), server.waitForFinished()));
    QTRY_COMPARE_WITH_TIMEOUT(
        received.errors,
        QStringList({u"The connection to the X display “%1” was lost."_s.arg(QString::fromLatin1(xDisplay))}),
        frameTimeout);
}

QTEST_GUILESS_MAIN(TestX11ScreenCapture)
#include "tst_x11screencapture.moc"
