// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameEncoder.h"

#include <QImage>
#include <QTest>

#include <cstring>
#include <vector>

using namespace tarnwick;

using Route = FrameEncoder::Route;

Q_DECLARE_METATYPE(Route)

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

QByteArray encoded(const Screen &screen, Route route)
{
    FrameEncoder encoder({screen.width, screen.height}, route);
    return encoder.encode(screen.view()).value_or(QByteArray());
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
};

void TestFrameEncoder::encodesDecodableBaselineJpeg_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QSize>("expectedSize");

    for (const auto &[route, name] : {std::pair(Route::convertThenScale, "convert then scale"),
                                      std::pair(Route::scaleThenConvert, "scale then convert")}) {
        QTest::addRow("1920×1080, %s", name) << 1920 << 1080 << route << QSize(1440, 810);
        QTest::addRow("2560×1440, %s", name) << 2560 << 1440 << route << QSize(1440, 810);
        QTest::addRow("3024×1964, %s", name) << 3024 << 1964 << route << QSize(1440, 934);
        QTest::addRow("3840×2160, %s", name) << 3840 << 2160 << route << QSize(1440, 810);
        QTest::addRow("1366×767 loses a row, %s", name) << 1366 << 767 << route << QSize(1366, 766);
        QTest::addRow("1280×800 unscaled, %s", name) << 1280 << 800 << route << QSize(1280, 800);
        QTest::addRow("3×3 enlarged to the smallest frame, %s", name) << 3 << 3 << route << QSize(2, 2);
    }
}

void TestFrameEncoder::encodesDecodableBaselineJpeg()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Route, route);
    QFETCH(QSize, expectedSize);

    const QByteArray jpeg = encoded(Screen(width, height), route);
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
    for (const Route route : {Route::convertThenScale, Route::scaleThenConvert}) {
        FrameEncoder encoder({1920, 1080}, route);
        const std::optional<QByteArray> red = encoder.encode(Screen(1920, 1080, 0xffff0000).view());
        const std::optional<QByteArray> black = encoder.encode(Screen(1920, 1080, 0xff000000).view());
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
    const QByteArray jpeg = encoded(screen, Route::convertThenScale);
    QVERIFY(!jpeg.isEmpty());

    FrameEncoder exactlyAtLimit({1920, 1080}, Route::convertThenScale, jpeg.size());
    QCOMPARE(exactlyAtLimit.encode(screen.view()).value_or(QByteArray()), jpeg);

    FrameEncoder oneByteOver({1920, 1080}, Route::convertThenScale, jpeg.size() - 1);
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

QTEST_GUILESS_MAIN(TestFrameEncoder)
#include "tst_frameencoder.moc"
