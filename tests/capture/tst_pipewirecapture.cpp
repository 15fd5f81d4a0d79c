// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs beside a real PipeWire daemon with WirePlumber (scripts/with-wayland starts them): a
// producer of our own streams a screen as compositors do, and the capture reads it.

#include "PipeWireProducer.h"

#include "Tarnwick/platform/linux/wayland/PipeWireCaptureStream.h"

#include <QImage>
#include <QList>
#include <QRegion>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

// How long a frame may take to arrive; a quiet period is judged by a much shorter wait.
constexpr int frameTimeout = 15000;
constexpr int quietPeriod = 400;

constexpr quint32 red = 0xff0000;
constexpr quint32 green = 0x00ff00;
constexpr quint32 blue = 0x0000ff;

struct Received {
    QList<QImage> frames;
    QList<ImageDamage> damage; // what each frame's image was said to differ in
    QStringList errors;
    std::function<void()> afterFrame; // once, after the next frame
};

bool near(QRgb actual, quint32 expected)
{
    constexpr int tolerance = 24;
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// A producer and a capture reading it, started and both streaming.
struct Rig {
    PipeWireProducer producer;
    Received received;
    PipeWireCaptureStream capture;

    Rig(FrameSize imageSize, FrameSize displaySize)
        : producer(imageSize.width, imageSize.height),
          capture(
              displaySize,
              [this](const QByteArray &jpeg) {
                  QImage image;
                  if (!image.loadFromData(jpeg, "JPEG"))
                      image = QImage(1, 1, QImage::Format_RGB32); // decodes to nothing: fails every size check
                  received.frames.append(image);
                  received.damage.append(capture.lastEncodedDamage());
                  if (const std::function<void()> after = std::exchange(received.afterFrame, nullptr))
                      after();
              },
              [this](const QString &description) { received.errors.append(description); })
    {
    }

    [[nodiscard]] bool start()
    {
        if (!producer.start()) {
            qWarning("No PipeWire daemon to connect to: run this under scripts/with-wayland");
            return false;
        }
        if (!QTest::qWaitFor([&] { return producer.nodeId() != PW_ID_ANY; }, frameTimeout))
            return false;
        if (const std::optional<QString> failure = capture.open(-1, producer.nodeId())) {
            qWarning("%s", qUtf8Printable(*failure));
            return false;
        }
        return QTest::qWaitFor([&] { return producer.isStreaming(); }, frameTimeout);
    }

    // The first image, sent again until the capture shows it: one sent while the two sides still
    // settle their buffers may be lost. Without damage, so that only the first one counts.
    [[nodiscard]] bool showFirst(quint32 colour)
    {
        return QTest::qWaitFor(
            [&] {
                if (!producer.send(colour, false))
                    return false;
                return QTest::qWaitFor([&] { return !received.frames.isEmpty(); }, 1000);
            },
            frameTimeout);
    }
};

} // namespace

Q_DECLARE_METATYPE(FrameSize)

class TestPipeWireCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesHaveTheDisplaysSizeWhateverItsPixels_data();
    void framesHaveTheDisplaysSizeWhateverItsPixels();
    void stillScreenSendsNothing();
    void lastOfQuickChangesArrives();
    void damageReachesTheEncoder();
    void unnumberedBuffersGetTheDamageFoundByComparison();
    void producerLeavingEndsTheCapture();
    void noDaemonIsASentence();
};

void TestPipeWireCapture::framesHaveTheDisplaysSizeWhateverItsPixels_data()
{
    QTest::addColumn<FrameSize>("imageSize");
    QTest::addColumn<FrameSize>("displaySize");
    QTest::addColumn<QSize>("frameSize");

    QTest::newRow("1920×1080 at scale 1") << FrameSize{1920, 1080} << FrameSize{1920, 1080} << QSize(1440, 810);
    QTest::newRow("2560×1600 pixels of a 1280×800 display")
        << FrameSize{2560, 1600} << FrameSize{1280, 800} << QSize(1280, 800);
    QTest::newRow("1366×768 at scale 1: an even height")
        << FrameSize{1366, 768} << FrameSize{1366, 767} << QSize(1366, 766);
}

void TestPipeWireCapture::framesHaveTheDisplaysSizeWhateverItsPixels()
{
    QFETCH(FrameSize, imageSize);
    QFETCH(FrameSize, displaySize);
    QFETCH(QSize, frameSize);

    Rig rig(imageSize, displaySize);
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(blue)); // the first image counts even without damage
    QCOMPARE(rig.received.frames.size(), 1);
    const QImage &frame = rig.received.frames.first();
    QCOMPARE(frame.size(), frameSize);
    QVERIFY(near(frame.pixel(frameSize.width() / 2, frameSize.height() / 2), blue));
    QVERIFY(rig.received.errors.isEmpty());
}

void TestPipeWireCapture::stillScreenSendsNothing()
{
    Rig rig({640, 480}, {640, 480});
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(red));
    QCOMPARE(rig.received.frames.size(), 1);

    // Buffers whose damage is empty: the compositor says nothing changed.
    for (int buffer = 0; buffer < 3; ++buffer) {
        QVERIFY(rig.producer.send(green, false));
        QTest::qWait(100);
    }
    QTest::qWait(quietPeriod);
    QCOMPARE(rig.received.frames.size(), 1);

    QVERIFY(rig.producer.send(blue));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.frames.size(), 2, frameTimeout);
    QVERIFY(near(rig.received.frames.last().pixel(320, 240), blue));
}

void TestPipeWireCapture::lastOfQuickChangesArrives()
{
    Rig rig({640, 480}, {640, 480});
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(red));
    QCOMPARE(rig.received.frames.size(), 1);

    // Faster than fifteen a second, then nothing more: the last change must still go out.
    QVERIFY(rig.producer.send(green));
    QTest::qWait(5);
    QVERIFY(rig.producer.send(blue));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.received.frames.isEmpty() && near(rig.received.frames.last().pixel(320, 240), blue),
                             frameTimeout);
    QTest::qWait(quietPeriod);
    QVERIFY(rig.received.frames.size() <= 3);
    QVERIFY(near(rig.received.frames.last().pixel(320, 240), blue));
}

void TestPipeWireCapture::damageReachesTheEncoder()
{
    Rig rig({640, 480}, {640, 480});
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(red));
    QVERIFY(rig.received.damage.first().isAll()); // the first image, whatever its damage

    const QRect changed(10, 20, 30, 40);
    const QRect first(100, 100, 10, 10);
    const QRect second(300, 200, 20, 20);
    QVERIFY(rig.producer.send(green, {changed, QRect(600, 470, 100, 100)}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.frames.size(), 2, frameTimeout);
    QCOMPARE(rig.received.damage.last().rectangles(), QList<QRect>({changed, QRect(600, 470, 40, 10)}));

    // A buffer lost on the way takes its damage with it: after the gap in the buffers' numbers the
    // damage is found by comparison, and blue everywhere is all of the image.
    rig.producer.skipSequence();
    QVERIFY(rig.producer.send(blue, {first}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.frames.size(), 3, frameTimeout);
    QVERIFY(rig.received.damage.last().isAll());

    // Two changes just after a frame was taken: the pacer holds them, and the second replaces the
    // first. What reaches the encoder covers both, or all of the image where PipeWire itself
    // recycled the first buffer before it was read, as it may on a busy machine.
    bool sent = false;
    rig.received.afterFrame = [&] { sent = rig.producer.send(green, {first}) && rig.producer.send(red, {second}); };
    QVERIFY(rig.producer.send(blue, {changed}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.received.frames.size() >= 4, frameTimeout);
    QVERIFY(sent);
    // Only the damaged rows are made again: the red shows inside the second change.
    QTRY_VERIFY_WITH_TIMEOUT(rig.received.frames.size() >= 5 && near(rig.received.frames.last().pixel(310, 210), red),
                             frameTimeout);
    QTest::qWait(quietPeriod);
    QRegion since;
    bool all = false;
    for (qsizetype frame = 4; frame < rig.received.damage.size(); ++frame) {
        all = all || rig.received.damage[frame].isAll();
        for (const QRect &rectangle : rig.received.damage[frame].rectangles())
            since += rectangle;
    }
    QVERIFY(all || (QRegion(first) + second).subtracted(since).isEmpty());
    QVERIFY(all || since.subtracted(QRegion(first) + second).isEmpty());
    QVERIFY(rig.received.errors.isEmpty());
}

void TestPipeWireCapture::unnumberedBuffersGetTheDamageFoundByComparison()
{
    Rig rig({640, 480}, {640, 480});
    rig.producer.numberNothing();
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(red));
    QVERIFY(rig.received.damage.first().isAll());

    // The producer says all of it changed, as one that cannot tell does; a small change gives
    // small damage all the same.
    const QRect patch(300, 200, 20, 20);
    QVERIFY(rig.producer.send(red, patch, green, {QRect(0, 0, 640, 480)}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.frames.size(), 2, frameTimeout);
    QCOMPARE(rig.received.damage.last().rowSpans(), QList<ImageDamage::RowSpan>({{200, 220}}));
    QVERIFY(near(rig.received.frames.last().pixel(310, 210), green));
    QVERIFY(near(rig.received.frames.last().pixel(310, 100), red));

    // The same image again, whatever damage it is said to have, is no frame.
    QVERIFY(rig.producer.send(red, patch, green, {QRect(0, 0, 640, 480)}));
    QTest::qWait(quietPeriod);
    QCOMPARE(rig.received.frames.size(), 2);

    // Nor is the change lost when the producer says nothing changed.
    QVERIFY(rig.producer.send(red, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.frames.size(), 3, frameTimeout);
    QCOMPARE(rig.received.damage.last().rowSpans(), QList<ImageDamage::RowSpan>({{200, 220}}));
    QVERIFY(near(rig.received.frames.last().pixel(310, 210), red));
    QVERIFY(rig.received.errors.isEmpty());
}

void TestPipeWireCapture::producerLeavingEndsTheCapture()
{
    Rig rig({640, 480}, {640, 480});
    QVERIFY(rig.start());
    QVERIFY(rig.showFirst(red));
    QCOMPARE(rig.received.frames.size(), 1);

    rig.producer.disconnect();
    QTRY_COMPARE_WITH_TIMEOUT(rig.received.errors.size(), 1, frameTimeout);
    QCOMPARE(rig.received.errors.first(), u"The screen’s video stream ended."_s);
    QTest::qWait(quietPeriod);
    QCOMPARE(rig.received.errors.size(), 1);
}

void TestPipeWireCapture::noDaemonIsASentence()
{
    const QByteArray remote = qgetenv("PIPEWIRE_REMOTE");
    qputenv("PIPEWIRE_REMOTE", "tarnwick-no-such-daemon");
    Received received;
    PipeWireCaptureStream capture(
        {640, 480}, [&](const QByteArray &) { received.frames.append(QImage()); },
        [&](const QString &description) { received.errors.append(description); });
    const std::optional<QString> failure = capture.open(-1, 42);
    qputenv("PIPEWIRE_REMOTE", remote);
    QVERIFY(failure);
    QVERIFY2(failure->startsWith(u"Couldn’t connect to PipeWire: "_s), qUtf8Printable(*failure));
}

QTEST_GUILESS_MAIN(TestPipeWireCapture)
#include "tst_pipewirecapture.moc"
