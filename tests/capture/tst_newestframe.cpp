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

// An image filled with one byte value, 2×2 unless told, its lines padded as a source's may be.
struct Image {
    std::vector<std::uint8_t> bytes;
    BgraImageView view;

    explicit Image(std::uint8_t value, qsizetype bytesPerLine = 12, QSize size = {2, 2})
        : bytes(std::size_t(bytesPerLine) * std::size_t(size.height()), 0xEE)
    {
        for (int row = 0; row < size.height(); ++row)
            std::fill_n(bytes.begin() + bytesPerLine * row, size.width() * 4, value);
        view = {.pixels = bytes.data(), .bytesPerLine = bytesPerLine, .width = size.width(), .height = size.height()};
    }

    // One byte of a pixel: 0 blue to 3 alpha.
    Image &set(QPoint pixel, std::uint8_t value, int byte = 0)
    {
        bytes[std::size_t(view.bytesPerLine * pixel.y() + pixel.x() * 4 + byte)] = value;
        return *this;
    }
};

std::uint8_t byteAt(const NewestFrame::Frame &frame, QPoint pixel)
{
    return frame.image.pixels[frame.image.bytesPerLine * pixel.y() + pixel.x() * 4];
}

std::uint8_t firstByte(const NewestFrame::Frame &frame)
{
    return byteAt(frame, {0, 0});
}

const QSize imageSize(2, 2);

// A larger image for finding changed rows: 8×6, its lines padded.
const QSize largeSize(8, 6);
constexpr qsizetype largeBytesPerLine = 40;

Image large(std::uint8_t value)
{
    return Image(value, largeBytesPerLine, largeSize);
}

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
    void unsaidDamageIsFoundByComparison_data();
    void unsaidDamageIsFoundByComparison();
    void unchangedImageMakesNoFrame();
    void comparedDamageCoversReplacedImages();
    void saidDamageIsCopiedAlone();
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
    Image image(1);
    frames.keep(image.view, damageAt({0, 0}));
    std::optional<NewestFrame::Frame> taken = frames.take(start);
    QVERIFY(taken);
    QVERIFY(taken->damage.isAll());

    // Images replaced before they were taken still changed the screen.
    frames.keep(image.set({1, 0}, 2).view, damageAt({1, 0}));
    frames.keep(image.set({0, 1}, 3).view, damageAt({0, 1}));
    taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(byteAt(*taken, {1, 0}), 2);
    QCOMPARE(byteAt(*taken, {0, 1}), 3);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(1, 0, 1, 1), QRect(0, 1, 1, 1)}));

    // What was taken is forgotten.
    frames.keep(image.set({1, 1}, 4).view, damageAt({1, 1}));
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
    QCOMPARE(taken->image.pixels[0], 7);
}

void TestNewestFrame::unsaidDamageIsFoundByComparison_data()
{
    QTest::addColumn<QList<QPoint>>("changedPixels");
    QTest::addColumn<int>("changedByte");
    QTest::addColumn<QList<QRect>>("damage");

    QTest::newRow("first row") << QList<QPoint>{{3, 0}} << 0 << QList<QRect>{{3, 0, 1, 1}};
    QTest::newRow("last row") << QList<QPoint>{{0, 5}} << 0 << QList<QRect>{{0, 5, 1, 1}};
    QTest::newRow("last byte of a row") << QList<QPoint>{{7, 2}} << 3 << QList<QRect>{{7, 2, 1, 1}};
    QTest::newRow("rows apart") << QList<QPoint>{{1, 1}, {6, 4}} << 1 << QList<QRect>{{1, 1, 1, 1}, {6, 4, 1, 1}};
    QTest::newRow("rows together, the columns of both")
        << QList<QPoint>{{1, 2}, {6, 3}} << 2 << QList<QRect>{{1, 2, 6, 2}};
    QTest::newRow("two pixels of a row and all between")
        << QList<QPoint>{{2, 4}, {5, 4}} << 0 << QList<QRect>{{2, 4, 4, 1}};
}

void TestNewestFrame::unsaidDamageIsFoundByComparison()
{
    QFETCH(QList<QPoint>, changedPixels);
    QFETCH(int, changedByte);
    QFETCH(QList<QRect>, damage);

    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    // The first image is all new, though its source said nothing.
    Image image = large(1);
    frames.keep(image.view, std::nullopt);
    std::optional<NewestFrame::Frame> taken = frames.take(start);
    QVERIFY(taken);
    QVERIFY(taken->damage.isAll());

    for (const QPoint pixel : changedPixels)
        image.set(pixel, 9, changedByte);
    frames.keep(image.view, std::nullopt);
    taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(taken->damage.rectangles(), damage);
    QVERIFY(!taken->damage.isAll());
    for (const QPoint pixel : changedPixels)
        QCOMPARE(taken->image.pixels[taken->image.bytesPerLine * pixel.y() + pixel.x() * 4 + changedByte], 9);
}

void TestNewestFrame::unchangedImageMakesNoFrame()
{
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    frames.keep(large(1).view, std::nullopt);
    QVERIFY(frames.take(start));
    // The same pixels in another buffer, with other padding.
    frames.keep(Image(1, 32, largeSize).view, std::nullopt);
    QVERIFY(!frames.delayBeforeNextFrame(start + 1s));
    QVERIFY(!frames.take(start + 1s));

    // Everything changed reads as all of it.
    frames.keep(large(2).view, std::nullopt);
    const std::optional<NewestFrame::Frame> taken = frames.take(start + 2s);
    QVERIFY(taken);
    QVERIFY(taken->damage.isAll());
}

void TestNewestFrame::comparedDamageCoversReplacedImages()
{
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    Image image = large(1);
    frames.keep(image.view, std::nullopt);
    QVERIFY(frames.take(start));

    // Each is compared with the one it replaces, and the damage since the take adds up; a change
    // undone before the take still counts, as the kept copy had it for a while.
    frames.keep(image.set({2, 1}, 5).view, std::nullopt);
    frames.keep(image.set({2, 4}, 6).view, std::nullopt);
    frames.keep(image.set({2, 1}, 1).view, std::nullopt);
    frames.keep(image.view, std::nullopt); // the same again
    std::optional<NewestFrame::Frame> taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(2, 1, 1, 1), QRect(2, 4, 1, 1)}));
    QCOMPARE(byteAt(*taken, {2, 1}), 1);
    QCOMPARE(byteAt(*taken, {2, 4}), 6);

    // A source's word and a comparison in the same interval.
    ImageDamage said(largeSize);
    said.add(QRect(5, 0, 1, 1));
    frames.keep(image.set({5, 0}, 7).view, said);
    frames.keep(image.set({0, 3}, 8).view, std::nullopt);
    taken = frames.take(start + 2 * FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(5, 0, 1, 1), QRect(0, 3, 1, 1)}));
    QCOMPARE(byteAt(*taken, {5, 0}), 7);
    QCOMPARE(byteAt(*taken, {0, 3}), 8);
}

void TestNewestFrame::saidDamageIsCopiedAlone()
{
    // Rows a source says are unchanged stay as they were kept, so that a later comparison is
    // against the image the encoder was given.
    NewestFrame frames;
    const Clock::time_point start = Clock::time_point{} + 1h;
    Image image = large(1);
    frames.keep(image.view, std::nullopt);
    QVERIFY(frames.take(start));

    ImageDamage said(largeSize);
    said.add(QRect(0, 2, 1, 1));
    frames.keep(image.set({0, 2}, 3).set({0, 4}, 4).view, said);
    std::optional<NewestFrame::Frame> taken = frames.take(start + FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(byteAt(*taken, {0, 2}), 3);
    QCOMPARE(byteAt(*taken, {0, 4}), 1);

    frames.keep(image.view, std::nullopt);
    taken = frames.take(start + 2 * FramePacer::minimumFrameInterval);
    QVERIFY(taken);
    QCOMPARE(taken->damage.rectangles(), QList<QRect>({QRect(0, 4, 1, 1)}));
    QCOMPARE(byteAt(*taken, {0, 4}), 4);
}

QTEST_APPLESS_MAIN(TestNewestFrame)
#include "tst_newestframe.moc"
