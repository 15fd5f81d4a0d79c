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

std::uint8_t firstByte(const BgraImageView &image)
{
    return image.pixels[0];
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
    frames.keep(image.view);
    QCOMPARE(frames.delayBeforeNextFrame(now).value_or(1h).count(), 0);
    const std::optional<BgraImageView> taken = frames.take(now);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 7);
}

void TestNewestFrame::eachImageIsTakenOnce()
{
    NewestFrame frames;
    const Clock::time_point now = Clock::time_point{} + 1h;
    frames.keep(Image(1).view);
    QVERIFY(frames.take(now));
    // A still screen: no new image, so nothing to wait for and nothing to encode, however late.
    QVERIFY(!frames.delayBeforeNextFrame(now + 1s));
    QVERIFY(!frames.take(now + 1s));
}

void TestNewestFrame::fasterImagesWaitAndTheLastOneWins()
{
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    frames.keep(Image(1).view);
    QVERIFY(frames.take(start));

    // Sixty a second, for less than one interval.
    frames.keep(Image(2).view);
    frames.keep(Image(3).view);
    frames.keep(Image(4).view);
    const Clock::time_point early = start + 50ms;
    QCOMPARE(frames.delayBeforeNextFrame(early).value_or(0ns).count(),
             (FramePacer::minimumFrameInterval - 50ms).count());
    QVERIFY(!frames.take(early));

    const std::optional<BgraImageView> taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 4);
}

void TestNewestFrame::changeFollowedByStillnessStillArrives()
{
    // The change comes just after a frame was taken and nothing follows it: the source sends no
    // more, so the kept image is all there is, and it must still go out when the interval ends.
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    frames.keep(Image(1).view);
    QVERIFY(frames.take(start));
    frames.keep(Image(9).view);
    QVERIFY(!frames.take(start + 1ms));
    const std::optional<BgraImageView> taken = frames.take(start + 10s);
    QVERIFY(taken);
    QCOMPARE(firstByte(*taken), 9);
}

void TestNewestFrame::keptImageIsACopyWithoutPadding()
{
    NewestFrame frames;
    Image image(5, 16);
    frames.keep(image.view);
    // The source reuses its buffer as soon as it has it back.
    std::fill(image.bytes.begin(), image.bytes.end(), 0);
    const std::optional<BgraImageView> taken = frames.take(Clock::time_point{} + 1h);
    QVERIFY(taken);
    QCOMPARE(taken->bytesPerLine, 8);
    QCOMPARE(taken->width, 2);
    QCOMPARE(taken->height, 2);
    const std::array<std::uint8_t, 16> expected{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    QVERIFY(std::equal(expected.begin(), expected.end(), taken->pixels));
}

QTEST_APPLESS_MAIN(TestNewestFrame)
#include "tst_newestframe.moc"
