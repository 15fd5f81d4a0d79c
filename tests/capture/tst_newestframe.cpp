// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/NewestFrame.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <vector>

using namespace tarnwick;
using namespace std::chrono_literals;

using Clock = FramePacer::Clock;

namespace {

// A 2×2 image filled with one byte value, its lines padded as a source's may be.
struct Image {
    std::vector<std::uint8_t> bytes;
    BgraImageView view;

    explicit Image(std::uint8_t value, qsizetype bytesPerLine = 12) : bytes(std::size_t(bytesPerLine) * 2, 0xEE)
    {
        for (int row = 0; row < 2; ++row)
            std::fill_n(bytes.begin() + bytesPerLine * row, 8, value);
        view = {.pixels = bytes.data(), .bytesPerLine = bytesPerLine, .width = 2, .height = 2};
    }
};

std::uint8_t firstByte(const NewestFrame::Frame &frame)
{
    return frame.image.pixels[0];
}

const QSize imageSize(2, 2);

// Damage of one pixel.
ImageDamage damageAt(QPoint pixel)
{
    ImageDamage damage(imageSize);
    damage.add(QRect(pixel, QSize(1, 1)));
    return damage;
}

} // namespace

class TestNewestFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingKeptMeansNothingToWaitFor();
    void firstImageIsTakenAtOnce();
    void eachImageIsTakenOnce();
    void fasterImagesWaitAndTheLastOneWins();
    void changeFollowedByStillnessStillArrives();
    void keptImageIsACopyWithoutPadding();
    void damageIsWhatChangedSinceTheLastTake();
};

void TestNewestFrame::nothingKeptMeansNothingToWaitFor()
{
    NewestFrame frames;
    const Clock::time_point now = Clock::time_point{} + 1h;
    QVERIFY(!frames.delayBeforeNextFrame(now));
    QVERIFY(!frames.take(now));
}

void TestNewestFrame::firstImageIsTakenAtOnce()
{
    NewestFrame frames;
    const Clock::time_point now = Clock::time_point{} + 1h;
    const Image image(7);
    frames.keep(image.view, ImageDamage::all(imageSize));
    QCOMPARE(frames.delayBeforeNextFrame(now).value_or(1h).count(), 0);
    const std::optional<NewestFrame::Frame> taken = frames.take(now);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 7);
}

void TestNewestFrame::eachImageIsTakenOnce()
{
    NewestFrame frames;
    const Clock::time_point now = Clock::time_point{} + 1h;
    frames.keep(Image(1).view, ImageDamage::all(imageSize));
    QVERIFY(frames.take(now));
    // A still screen: no new image, so nothing to wait for and nothing to encode, however late.
    QVERIFY(!frames.delayBeforeNextFrame(now + 1s));
    QVERIFY(!frames.take(now + 1s));
}

void TestNewestFrame::fasterImagesWaitAndTheLastOneWins()
{
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    frames.keep(Image(1).view, ImageDamage::all(imageSize));
    QVERIFY(frames.take(start));

    // Sixty a second, for less than one interval.
    frames.keep(Image(2).view, ImageDamage::all(imageSize));
    frames.keep(Image(3).view, ImageDamage::all(imageSize));
    frames.keep(Image(4).view, ImageDamage::all(imageSize));
    const Clock::time_point early = start + 50ms;
    QCOMPARE(frames.delayBeforeNextFrame(early).value_or(0ns).count(),
             (FramePacer::minimumFrameInterval - 50ms).count());
    QVERIFY(!frames.take(early));

    const std::optional<NewestFrame::Frame> taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 4);
}

void TestNewestFrame::changeFollowedByStillnessStillArrives()
{
    // The change comes just after a frame was taken and nothing follows it: the source sends no
    // more, so the kept image is all there is, and it must still go out when the interval ends.
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    frames.keep(Image(1).view, ImageDamage::all(imageSize));
    QVERIFY(frames.take(start));
    frames.keep(Image(9).view, ImageDamage::all(imageSize));
    QVERIFY(!frames.take(start + 1ms));
    const std::optional<NewestFrame::Frame> taken = frames.take(start + 10s);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 9);
}

void TestNewestFrame::keptImageIsACopyWithoutPadding()
{
    NewestFrame frames;
    Image image(5, 16);
    frames.keep(image.view, ImageDamage::all(imageSize));
    // The source reuses its buffer as soon as it has it back.
    std::fill(image.bytes.begin(), image.bytes.end(), 0);
    const std::optional<NewestFrame::Frame> taken = frames.take(Clock::time_point{} + 1h);
    QVERIFY(taken);
    QCOMPARE(taken->image.bytesPerLine, 8);
    QCOMPARE(taken->image.width, 2);
    QCOMPARE(taken->image.height, 2);
    const std::array<std::uint8_t, 16> expected{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    QVERIFY(std::equal(expected.begin(), expected.end(), taken->image.pixels));
}

void TestNewestFrame::damageIsWhatChangedSinceTheLastTake()
{
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    // Nothing was taken before: the first image is new all over, whatever its source says.
    frames.keep(Image(1).view, damageAt({0, 0}));
    std::optional<NewestFrame::Frame> taken = frames.take(start);
    QVERIFY(taken);
    QVERIFY(taken->damage.isAll());

    // Images replaced before they were taken still changed the screen.
    frames.keep(Image(2).view, damageAt({1, 0}));
    frames.keep(Image(3).view, damageAt({0, 1}));
    taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 3);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(1, 0, 1, 1), QRect(0, 1, 1, 1)}));

    // What was taken is forgotten.
    frames.keep(Image(4).view, damageAt({1, 1}));
    taken = frames.take(start + 2 * FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(1, 1, 1, 1)}));

    // An image of another size differs everywhere from the last one taken.
    std::vector<std::uint8_t> wide(std::size_t(4) * 4 * 2, 7); // 4 × 2 pixels
    ImageDamage wideDamage(QSize(4, 2));
    wideDamage.add(QRect(0, 0, 1, 1));
    frames.keep({.pixels = wide.data(), .bytesPerLine = 16, .width = 4, .height = 2}, wideDamage);
    taken = frames.take(start + 3 * FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QVERIFY(taken->damage.isAll());
    QCOMPARE(taken->damage.imageSize(), QSize(4, 2));
}

QTEST_APPLESS_MAIN(TestNewestFrame)
#include "tst_newestframe.moc"
