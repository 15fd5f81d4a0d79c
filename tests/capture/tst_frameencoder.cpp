// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PinnedCpus.h"

#include "Tarnwick/capture/FrameEncoder.h"

#include <QImage>
#include <QTest>

#include <cstring>
#include <vector>

using namespace tarnwick;

Q_DECLARE_METATYPE(FrameSize)

namespace {

// A screen image in four quadrants, red, green, blue and white, with a row padding that a
// reader ignoring bytesPerLine would trip over.
struct Screen {
    int width;
    int height;
    qsizetype bytesPerLine;
    std::vector<std::uint8_t> pixels;

    Screen(int width, int height, quint32 topLeft = 0xffff0000)
        : width(width), height(height), bytesPerLine(qsizetype(width) * 4 + 64),
          pixels(std::size_t(bytesPerLine) * std::size_t(height))
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                const quint32 colour = !right && !bottom  ? topLeft
                                       : right && !bottom ? 0xff00ff00
                                       : !right           ? 0xff0000ff
                                                          : 0xffffffff;
                std::memcpy(pixels.data() + qsizetype(y) * bytesPerLine + qsizetype(x) * 4, &colour,
                            4); // B, G, R, A in memory
            }
        }
    }

    [[nodiscard]] BgraImageView view() const { return {pixels.data(), bytesPerLine, width, height}; }
};

bool near(QRgb actual, QRgb expected)
{
    constexpr int tolerance = 24;
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// The segment after the first marker of this type, or an empty one.
QByteArray segment(const QByteArray &jpeg, quint8 marker)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (quint8(jpeg[at]) != 0xff) {
            return {};
        }
        const auto type = quint8(jpeg[at + 1]);
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (type == marker) {
            return jpeg.mid(at + 4, length - 2);
        }
        if (type == 0xda) { // start of scan: no more headers
            return {};
        }
        at += 2 + length;
    }
    return {};
}

QByteArray encoded(const Screen &screen)
{
    FrameEncoder encoder({screen.width, screen.height});
    return encoder.encode(screen.view()).value_or(QByteArray());
}

// A screen image of noise, each byte on its own, so that a sample taken from a wrong pixel,
// row or channel shows.
struct NoisyScreen {
    FrameSize size;
    qsizetype bytesPerLine;
    std::vector<std::uint8_t> pixels;

    explicit NoisyScreen(FrameSize size, std::uint32_t seed = 7)
        : size(size), bytesPerLine(qsizetype(size.width) * 4 + 32),
          pixels(std::size_t(bytesPerLine) * std::size_t(size.height))
    {
        std::uint32_t state = seed;
        for (std::uint8_t &byte : pixels) {
            state = state * 1103515245U + 12345U;
            byte = std::uint8_t(state >> 24);
        }
    }

    [[nodiscard]] BgraImageView view() const { return {pixels.data(), bytesPerLine, size.width, size.height}; }
};

bool samePlanes(const YuvPlanesView &a, const YuvPlanesView &b)
{
    const FrameSize chroma{(a.size.width + 1) / 2, (a.size.height + 1) / 2};
    const auto same = [](const std::uint8_t *x, int xStride, const std::uint8_t *y, int yStride, FrameSize size) {
        for (int row = 0; row < size.height; ++row) {
            if (std::memcmp(x + std::ptrdiff_t(row) * xStride, y + std::ptrdiff_t(row) * yStride,
                            std::size_t(size.width)) != 0) {
                return false;
            }
        }
        return true;
    };
    return a.size == b.size && same(a.y, a.lumaStride, b.y, b.lumaStride, a.size) &&
           same(a.u, a.chromaStride, b.u, b.chromaStride, chroma) &&
           same(a.v, a.chromaStride, b.v, b.chromaStride, chroma);
}

// Fills the rectangle of the screen with a colour of its own.
void paint(Screen &screen, QRect rectangle, quint32 colour)
{
    rectangle &= QRect(0, 0, screen.width, screen.height);
    for (int y = rectangle.top(); y <= rectangle.bottom(); ++y) {
        for (int x = rectangle.left(); x <= rectangle.right(); ++x) {
            std::memcpy(screen.pixels.data() + qsizetype(y) * screen.bytesPerLine + qsizetype(x) * 4, &colour, 4);
        }
    }
}

} // namespace

class TestFrameEncoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesDecodableBaselineJpeg_data();
    void encodesDecodableBaselineJpeg();
    void reusedBuffersCarryEachFramesOwnContent();
    void dropsFramesOverTheLimit();
    void dropsImageOfAnotherSize();
    void framesTheDisplayNotTheImage();
    void bandsMatchTheWholeFrame_data();
    void bandsMatchTheWholeFrame();
    void bandReadsOnlyItsSourceRows_data();
    void bandReadsOnlyItsSourceRows();
    void refusesBandsOffTheBlockRows();
    void changedRowsMatchAWholeEncode_data();
    void changedRowsMatchAWholeEncode();
    void keepsRowsTheDamageLeavesOut();
    void changedColumnsMatchAWholeScale_data();
    void changedColumnsMatchAWholeScale();
    void stripsMakeTheFrameOneThreadMakes();
    void sharesTheWorkByTheCoresAllowed();
};

void TestFrameEncoder::encodesDecodableBaselineJpeg_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expectedSize");

    QTest::addRow("1920×1080") << 1920 << 1080 << QSize(1440, 810);
    QTest::addRow("2560×1440") << 2560 << 1440 << QSize(1440, 810);
    QTest::addRow("3024×1964") << 3024 << 1964 << QSize(1440, 934);
    QTest::addRow("3840×2160") << 3840 << 2160 << QSize(1440, 810);
    QTest::addRow("5120×2880") << 5120 << 2880 << QSize(1440, 810);
    QTest::addRow("1366×767 loses a row") << 1366 << 767 << QSize(1366, 766);
    QTest::addRow("1280×800 unscaled") << 1280 << 800 << QSize(1280, 800);
    QTest::addRow("3×3 to the smallest frame") << 3 << 3 << QSize(2, 2);
}

void TestFrameEncoder::encodesDecodableBaselineJpeg()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expectedSize);

    const QByteArray jpeg = encoded(Screen(width, height));
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QVERIFY(jpeg.endsWith("\xff\xd9"));
    QVERIFY2(segment(jpeg, 0xe0).startsWith(QByteArray("JFIF", 5)), "JFIF: YCbCr meaning sRGB to every reader");
    QVERIFY2(segment(jpeg, 0xee).isEmpty(), "no Adobe marker that would change the colour transform");

    const QByteArray frame = segment(jpeg, 0xc0);
    QVERIFY2(!frame.isEmpty(), "baseline frame header");
    QCOMPARE(segment(jpeg, 0xc2), QByteArray()); // not progressive
    QCOMPARE((quint8(frame[1]) << 8) | quint8(frame[2]), expectedSize.height());
    QCOMPARE((quint8(frame[3]) << 8) | quint8(frame[4]), expectedSize.width());
    QCOMPARE(int(frame[5]), 3);
    QCOMPARE(quint8(frame[7]), quint8(0x22)); // luma sampled 2×2 against chroma: 4:2:0

    QImage image;
    QVERIFY(image.loadFromData(jpeg, "JPEG"));
    QCOMPARE(image.size(), expectedSize);
    if (expectedSize.width() >= 16) {
        const int w = image.width();
        const int h = image.height();
        QVERIFY(near(image.pixel(w / 4, h / 4), qRgb(255, 0, 0)));
        QVERIFY(near(image.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0)));
        QVERIFY(near(image.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255)));
        QVERIFY(near(image.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255)));
    }
}

void TestFrameEncoder::reusedBuffersCarryEachFramesOwnContent()
{
    for (const FrameSize size : {FrameSize{1920, 1080}, FrameSize{2560, 1440}}) {
        FrameEncoder encoder(size);
        const std::optional<QByteArray> red = encoder.encode(Screen(size.width, size.height, 0xffff0000).view());
        const std::optional<QByteArray> black = encoder.encode(Screen(size.width, size.height, 0xff000000).view());
        QVERIFY(red && black);
        QImage first;
        QImage second;
        QVERIFY(first.loadFromData(*red, "JPEG") && second.loadFromData(*black, "JPEG"));
        QVERIFY(near(first.pixel(100, 100), qRgb(255, 0, 0)));
        QVERIFY(near(second.pixel(100, 100), qRgb(0, 0, 0)));
        QVERIFY(near(second.pixel(1300, 100), qRgb(0, 255, 0)));
    }
}

void TestFrameEncoder::dropsFramesOverTheLimit()
{
    const Screen screen(1920, 1080);
    const QByteArray jpeg = encoded(screen);
    QVERIFY(!jpeg.isEmpty());

    FrameEncoder exactlyAtLimit({1920, 1080}, jpeg.size());
    QCOMPARE(exactlyAtLimit.encode(screen.view()).value_or(QByteArray()), jpeg);

    FrameEncoder oneByteOver({1920, 1080}, jpeg.size() - 1);
    QVERIFY(!oneByteOver.encode(screen.view()).has_value());
    QVERIFY(!oneByteOver.encode(screen.view()).has_value());
}

void TestFrameEncoder::dropsImageOfAnotherSize()
{
    FrameEncoder encoder({1920, 1080});
    QVERIFY(!encoder.encode(Screen(1920, 1081).view()).has_value());
    QVERIFY(!encoder.encode(BgraImageView{}).has_value());
    QVERIFY(encoder.encode(Screen(1920, 1080).view()).has_value());
}

// A display of 1280×800 points drawn at 2560×1600 pixels is sent as the display would be, not as
// its pixels would be (1440×900).
void TestFrameEncoder::framesTheDisplayNotTheImage()
{
    FrameEncoder encoder({2560, 1600}, outputFrameSize(1280, 800));
    QCOMPARE(encoder.outputSize(), (FrameSize{1280, 800}));
    const std::optional<QByteArray> jpeg = encoder.encode(Screen(2560, 1600).view());
    QVERIFY(jpeg.has_value());
    const QImage decoded = QImage::fromData(*jpeg, "JPEG");
    QCOMPARE(decoded.size(), QSize(1280, 800));
    QVERIFY(!encoder.encode(Screen(1280, 800).view()).has_value());
}

void TestFrameEncoder::bandsMatchTheWholeFrame_data()
{
    QTest::addColumn<FrameSize>("size");

    // 1920×1080 goes by libyuv's 3/4 box, whose groups of three rows straddle the block rows; the
    // others weigh the rows down first. 810 rows end in a band of 10, 934 in one of 6.
    QTest::addRow("1920×1080") << FrameSize{1920, 1080};
    QTest::addRow("2560×1440") << FrameSize{2560, 1440};
    QTest::addRow("3840×2160") << FrameSize{3840, 2160};
    QTest::addRow("3024×1964") << FrameSize{3024, 1964};
}

// Bands of one block row each, from the bottom up, into an encoder that has seen another image:
// every row of every plane as a whole-frame toPlanes makes it.
void TestFrameEncoder::bandsMatchTheWholeFrame()
{
    QFETCH(FrameSize, size);

    const NoisyScreen screen(size);
    FrameEncoder whole(size);
    QVERIFY(whole.toPlanes(screen.view()));

    FrameEncoder banded(size);
    QVERIFY(banded.toPlanes(Screen(size.width, size.height).view()));
    const int height = banded.outputSize().height;
    for (int first = (height - 1) / FrameEncoder::blockRows * FrameEncoder::blockRows; first >= 0;
         first -= FrameEncoder::blockRows) {
        QVERIFY(banded.toPlanes(screen.view(), first, std::min(height, first + FrameEncoder::blockRows)));
    }
    QVERIFY(samePlanes(banded.planes(), whole.planes()));
    QCOMPARE(banded.compressPlanes().value_or(QByteArray()), whole.compressPlanes().value_or(QByteArray()));
}

void TestFrameEncoder::bandReadsOnlyItsSourceRows_data()
{
    QTest::addColumn<FrameSize>("size");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");

    QTest::addRow("3/4, first band") << FrameSize{1920, 1080} << 0 << 16;
    QTest::addRow("3/4, a middle band") << FrameSize{1920, 1080} << 400 << 416;
    QTest::addRow("3/4, the short last band") << FrameSize{1920, 1080} << 800 << 810;
    QTest::addRow("2.67, a middle band") << FrameSize{3840, 2160} << 400 << 416;
    QTest::addRow("2.67, the short last band") << FrameSize{3840, 2160} << 800 << 810;
    QTest::addRow("1.78, three bands") << FrameSize{2560, 1440} << 32 << 80;
    QTest::addRow("3.56, a middle band") << FrameSize{5120, 2880} << 400 << 416;
}

// The rows sourceRows() leaves out are garbage here, and the band comes out the same.
void TestFrameEncoder::bandReadsOnlyItsSourceRows()
{
    QFETCH(FrameSize, size);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);

    const NoisyScreen screen(size);
    const PlanesScaler scaler(size, outputFrameSize(size.width, size.height));
    PlanesScaler::Scratch scratch = scaler.makeScratch();
    YuvPlanes whole(scaler.outputSize());
    QVERIFY(scaler.scaleRows(screen.view(), 0, whole.size.height, whole, scratch));

    const AreaScaler::RowSpan rows = scaler.sourceRows(firstRow, lastRow);
    QVERIFY(rows.first < rows.last);
    QVERIFY(rows.last - rows.first <= (lastRow - firstRow + 12) * size.height / whole.size.height);
    NoisyScreen garbled = screen;
    for (int y = 0; y < size.height; ++y) {
        if (y < rows.first || y >= rows.last) {
            std::memset(garbled.pixels.data() + std::ptrdiff_t(y) * garbled.bytesPerLine, 0xff ^ (y & 0x3f),
                        std::size_t(garbled.bytesPerLine));
        }
    }
    YuvPlanes band(scaler.outputSize());
    QVERIFY(scaler.scaleRows(garbled.view(), firstRow, lastRow, band, scratch));
    const YuvPlanesView a = whole.view();
    const YuvPlanesView b = band.view();
    const auto offset = [lastRow](const YuvPlanesView &planes, int row) {
        return YuvPlanesView{planes.y + std::ptrdiff_t(row) * planes.lumaStride,
                             planes.u + std::ptrdiff_t(row / 2) * planes.chromaStride,
                             planes.v + std::ptrdiff_t(row / 2) * planes.chromaStride,
                             planes.lumaStride,
                             planes.chromaStride,
                             {planes.size.width, lastRow - row}};
    };
    QVERIFY(samePlanes(offset(a, firstRow), offset(b, firstRow)));
}

void TestFrameEncoder::refusesBandsOffTheBlockRows()
{
    const NoisyScreen screen({2560, 1440});
    FrameEncoder encoder(screen.size);
    QVERIFY(encoder.toPlanes(screen.view()));
    const QByteArray before = encoder.compressPlanes().value_or(QByteArray());
    QVERIFY(!encoder.toPlanes(Screen(2560, 1440).view(), 8, 24));
    QVERIFY(!encoder.toPlanes(Screen(2560, 1440).view(), 16, 40));
    QVERIFY(!encoder.toPlanes(Screen(2560, 1440).view(), 32, 16));
    QVERIFY(!encoder.toPlanes(Screen(2560, 1440).view(), 800, 811));
    QVERIFY(!encoder.toPlanes(Screen(1920, 1080).view(), 0, 16));
    QCOMPARE(encoder.compressPlanes().value_or(QByteArray()), before);
    QVERIFY(encoder.toPlanes(Screen(2560, 1440).view(), 800, 810));
}

void TestFrameEncoder::changedRowsMatchAWholeEncode_data()
{
    QTest::addColumn<FrameSize>("size");
    QTest::addColumn<QList<QRect>>("changes");
    for (const FrameSize size :
         {FrameSize{1920, 1080}, FrameSize{2560, 1440}, FrameSize{3840, 2160}, FrameSize{1366, 767}}) {
        const QByteArray name = QByteArray::number(size.width) + "x" + QByteArray::number(size.height);
        const int width = size.width;
        const int height = size.height;
        QTest::newRow((name + " top row").constData()) << size << QList<QRect>{{0, 0, width, 1}};
        QTest::newRow((name + " bottom row").constData()) << size << QList<QRect>{{40, height - 1, 30, 1}};
        QTest::newRow((name + " one row in the middle").constData()) << size << QList<QRect>{{100, height / 2, 1, 1}};
        // The source row that output rows 399 and 400 share, on either side of a row of blocks' edge.
        const int shared = 400 * height / outputFrameSize(width, height).height;
        QTest::newRow((name + " one row two rows of blocks read").constData())
            << size << QList<QRect>{{100, shared, 1, 1}};
        QTest::newRow((name + " a character").constData()) << size << QList<QRect>{{600, 333, 9, 14}};
        QTest::newRow((name + " overlapping").constData())
            << size << QList<QRect>{{10, 100, 300, 200}, {200, 250, 300, 200}};
        QTest::newRow((name + " everything").constData()) << size << QList<QRect>{{0, 0, width, height}};
    }
}

// A frame made again from the rows of blocks the damage reaches is, byte for byte, the frame a
// fresh encoder makes of the whole picture.
void TestFrameEncoder::changedRowsMatchAWholeEncode()
{
    QFETCH(FrameSize, size);
    QFETCH(QList<QRect>, changes);
    Screen screen(size.width, size.height);
    FrameEncoder encoder(size);
    QVERIFY(encoder.encode(screen.view()));
    ImageDamage damage(QSize(size.width, size.height));
    quint32 colour = 0xff203040;
    for (const QRect &change : changes) {
        paint(screen, change, colour += 0x00103050);
        damage.add(change);
    }
    const std::optional<QByteArray> partial = encoder.encode(screen.view(), damage);
    QVERIFY(partial);
    QCOMPARE(*partial, encoded(screen));
}

void TestFrameEncoder::keepsRowsTheDamageLeavesOut()
{
    Screen screen(2560, 1440);
    FrameEncoder encoder({2560, 1440});
    const std::optional<QByteArray> before = encoder.encode(screen.view());
    QVERIFY(before);
    paint(screen, {0, 0, 2560, 200}, 0xff000000); // unreported
    paint(screen, {0, 1000, 100, 100}, 0xff808080);
    ImageDamage damage(QSize(2560, 1440));
    damage.add({0, 1000, 100, 100});
    const std::optional<QByteArray> after = encoder.encode(screen.view(), damage);
    QVERIFY(after && *after != *before);
    QImage kept;
    QVERIFY(kept.loadFromData(*after, "JPEG"));
    QVERIFY(near(kept.pixel(100, 50), qRgb(255, 0, 0))); // still the red of the frame before
    QVERIFY(near(kept.pixel(30, 600), qRgb(128, 128, 128)));
    // Damage of all of it, or of an image of another size, makes every row again.
    const std::optional<QByteArray> whole = encoder.encode(screen.view(), ImageDamage::all(QSize(2560, 1440)));
    QVERIFY(whole);
    QCOMPARE(*whole, encoded(screen));
}

void TestFrameEncoder::changedColumnsMatchAWholeScale_data()
{
    QTest::addColumn<FrameSize>("size");
    QTest::addColumn<QList<QRect>>("changes");
    for (const FrameSize size : {FrameSize{1920, 1080}, FrameSize{2560, 1440}, FrameSize{3840, 2160},
                                 FrameSize{5120, 2880}, FrameSize{3024, 1964}, FrameSize{1366, 767}}) {
        const QByteArray name = QByteArray::number(size.width) + "x" + QByteArray::number(size.height);
        const int width = size.width;
        QTest::newRow((name + " left edge").constData()) << size << QList<QRect>{{0, 200, 3, 40}};
        QTest::newRow((name + " right edge").constData()) << size << QList<QRect>{{width - 5, 500, 5, 3}};
        QTest::newRow((name + " a column at odd x").constData()) << size << QList<QRect>{{701, 90, 1, 300}};
        // Either side of where libyuv's runs of a part of a row start.
        QTest::newRow((name + " across a run's start").constData()) << size << QList<QRect>{{1279, 40, 2, 2}};
        QTest::newRow((name + " far apart").constData())
            << size << QList<QRect>{{30, 300, 4, 4}, {width - 40, 330, 8, 8}};
        QTest::newRow((name + " a moving block").constData()) << size << QList<QRect>{{317, 111, 371, 233}};
    }
}

// Over a noisy screen, where a sample made by other code than in a whole scale would differ, the
// planes made again where the damage reaches are, sample for sample, those of a whole scale.
void TestFrameEncoder::changedColumnsMatchAWholeScale()
{
    QFETCH(FrameSize, size);
    QFETCH(QList<QRect>, changes);
    NoisyScreen screen(size);
    FrameEncoder encoder(size);
    QVERIFY(encoder.encode(screen.view()));
    const NoisyScreen later(size, 11);
    ImageDamage damage(QSize(size.width, size.height));
    for (const QRect &change : changes) {
        for (int y = change.top(); y <= change.bottom(); ++y) {
            const std::ptrdiff_t at = std::ptrdiff_t(y) * screen.bytesPerLine + std::ptrdiff_t(change.left()) * 4;
            std::memcpy(screen.pixels.data() + at, later.pixels.data() + at, std::size_t(change.width()) * 4);
        }
        damage.add(change);
    }
    const std::optional<QByteArray> partial = encoder.encode(screen.view(), damage);
    QVERIFY(partial);
    FrameEncoder whole(size);
    QVERIFY(whole.toPlanes(screen.view()));
    QVERIFY(samePlanes(encoder.planes(), whole.planes()));
    QCOMPARE(*partial, whole.compressPlanes().value_or(QByteArray()));
}

// The work is shared out however many threads the machine gives, and the frame is the same.
void TestFrameEncoder::stripsMakeTheFrameOneThreadMakes()
{
    FrameEncoder encoder({3840, 2160});
    QVERIFY(encoder.strips() >= 1);
    QVERIFY(encoder.strips() <= 4);
    QVERIFY(encoder.strips() <= StripWorkers::usableCores());
    const Screen screen(3840, 2160);
    QVERIFY(encoder.toPlanes(screen.view()));
    QCOMPARE(encoder.encode(screen.view()).value_or(QByteArray()), encoder.compressPlanes().value_or(QByteArray()));
}

// Two CPUs allowed, as under taskset -c 0,1, however many the machine has: the caller and one helper.
void TestFrameEncoder::sharesTheWorkByTheCoresAllowed()
{
    const Screen screen(3840, 2160);
    const QByteArray unpinned = encoded(screen);
    const PinnedCpus pinned(2);
    if (!pinned.pinned()) {
        QSKIP("this process may not run on two CPUs here");
    }
    FrameEncoder encoder({3840, 2160});
    QCOMPARE(encoder.strips(), 2);
    QCOMPARE(encoder.encode(screen.view()).value_or(QByteArray()), unpinned);
}

QTEST_GUILESS_MAIN(TestFrameEncoder)
#include "tst_frameencoder.moc"
