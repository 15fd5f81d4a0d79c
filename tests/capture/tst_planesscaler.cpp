// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/PlanesScaler.h"

#include "AreaAverage.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace tarnwick;

Q_DECLARE_METATYPE(FrameSize)

namespace {

// A grey screen image, B = G = R, so that its luma is its level and its chroma 128; lines padded.
struct GreyScreen {
    FrameSize size;
    qsizetype bytesPerLine;
    std::vector<std::uint8_t> pixels;

    explicit GreyScreen(FrameSize size)
        : size(size), bytesPerLine(qsizetype(size.width) * 4 + 16),
          pixels(std::size_t(bytesPerLine) * std::size_t(size.height), 0x55)
    {
    }
    void set(int x, int y, std::uint8_t level)
    {
        std::uint8_t *pixel = pixels.data() + std::ptrdiff_t(y) * bytesPerLine + std::ptrdiff_t(x) * 4;
        pixel[0] = pixel[1] = pixel[2] = level;
        pixel[3] = 0xff;
    }
    [[nodiscard]] BgraImageView view() const { return {pixels.data(), bytesPerLine, size.width, size.height}; }
};

YuvPlanes scaled(const GreyScreen &screen, FrameSize to)
{
    const PlanesScaler scaler(screen.size, to);
    PlanesScaler::Scratch scratch = scaler.makeScratch();
    YuvPlanes planes(to);
    if (!scaler.scaleRows(screen.view(), 0, to.height, planes, scratch)) {
        return YuvPlanes();
    }
    return planes;
}

} // namespace

class TestPlanesScaler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lumaIsTheExactAreaAverage_data();
    void lumaIsTheExactAreaAverage();
};

void TestPlanesScaler::lumaIsTheExactAreaAverage_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<double>("bias");

    // libyuv's 3/4 box rounds halves up at each of its two steps: half a level brighter.
    QTest::addRow("1.33, libyuv's 3/4 box") << FrameSize{128, 72} << FrameSize{96, 54} << 0.5;
    QTest::addRow("1.78") << FrameSize{128, 72} << FrameSize{72, 40} << 0.0;
    QTest::addRow("2") << FrameSize{96, 64} << FrameSize{48, 32} << 0.0;
    QTest::addRow("2.67") << FrameSize{128, 80} << FrameSize{48, 30} << 0.0;
    QTest::addRow("3.56") << FrameSize{256, 144} << FrameSize{72, 40} << 0.0;
    QTest::addRow("2 across, 1.5 down") << FrameSize{96, 60} << FrameSize{48, 40} << 0.0;
    QTest::addRow("2.67, odd sides") << FrameSize{129, 81} << FrameSize{48, 31} << 0.0;
    QTest::addRow("5.33") << FrameSize{384, 216} << FrameSize{72, 40} << 0.0;
}

// Every luma sample is the exact area average of the image's footprint: the weighing down, the
// conversion and the reduction across, or libyuv's 3/4 box, compose to it.
void TestPlanesScaler::lumaIsTheExactAreaAverage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(double, bias);

    GreyScreen screen(from);
    Field source{from, 1, {}};
    std::mt19937 random(11);
    for (int y = 0; y < from.height; ++y) {
        for (int x = 0; x < from.width; ++x) {
            const auto level = std::uint8_t(random() & 0xff);
            screen.set(x, y, level);
            source.samples.push_back(level);
        }
    }
    const Field expected = areaAverage(source, to);
    const YuvPlanes planes = scaled(screen, to);
    QCOMPARE(planes.size, to);
    double largest = 0;
    double mean = 0;
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            const double error =
                planes.y[std::size_t(y) * std::size_t(planes.lumaStride()) + std::size_t(x)] - expected.at(x, y);
            largest = std::max(largest, std::abs(error));
            mean += error;
        }
    }
    mean /= double(expected.samples.size());
    // The rows weighed down and the result rounded, weights in 1/256.
    QVERIFY2(largest <= 1.5 && std::abs(mean - bias) <= 0.3,
             qPrintable(QStringLiteral("largest %1, mean %2").arg(largest).arg(mean)));
}

QTEST_APPLESS_MAIN(TestPlanesScaler)
#include "tst_planesscaler.moc"
