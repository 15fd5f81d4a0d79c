// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/AreaScaler.h"

#include "AreaAverage.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using namespace tarnwick;

Q_DECLARE_METATYPE(FrameSize)

namespace {

// An interleaved 8-bit image with a few bytes of padding at the end of each line, as screen
// images have.
struct Image {
    FrameSize size;
    int channels = 1;
    int stride = 0;
    std::vector<std::uint8_t> bytes;

    Image(FrameSize size, int channels) : size(size), channels(channels), stride(size.width * channels + 3)
    {
        bytes.assign(std::size_t(stride) * std::size_t(size.height), 0xAA);
    }
    [[nodiscard]] std::size_t index(int x, int y, int c) const
    {
        return std::size_t(y) * std::size_t(stride) + std::size_t(x) * std::size_t(channels) + std::size_t(c);
    }
    std::uint8_t &at(int x, int y, int c) { return bytes[index(x, y, c)]; }
    [[nodiscard]] std::uint8_t at(int x, int y, int c) const { return bytes[index(x, y, c)]; }
};

Image noise(FrameSize size, int channels)
{
    Image image(size, channels);
    std::mt19937 random(7);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width * channels; ++x) {
            image.at(x / channels, y, x % channels) = std::uint8_t(random() & 0xFF);
        }
    }
    return image;
}

Field field(const Image &image)
{
    Field result{image.size, image.channels, {}};
    for (int y = 0; y < image.size.height; ++y) {
        for (int x = 0; x < image.size.width * image.channels; ++x) {
            result.samples.push_back(image.at(x / image.channels, y, x % image.channels));
        }
    }
    return result;
}

Image scaled(const Image &source, FrameSize to)
{
    Image output(to, source.channels);
    const AreaScaler scaler(source.size, to, source.channels);
    AreaScaler::Scratch scratch = scaler.makeScratch();
    scaler.scale(source.bytes.data(), source.stride, output.bytes.data(), output.stride, scratch);
    return output;
}

struct Errors {
    double largest = 0;
    double mean = 0; // signed: a bias shows here
};

Errors errors(const Image &output, const Field &expected)
{
    Errors result;
    for (int y = 0; y < output.size.height; ++y) {
        for (int x = 0; x < output.size.width * output.channels; ++x) {
            const int c = x % output.channels;
            const double error = output.at(x / output.channels, y, c) - expected.at(x / output.channels, y, c);
            result.largest = std::max(result.largest, std::abs(error));
            result.mean += error;
        }
    }
    result.mean /= double(expected.samples.size());
    return result;
}

// Alternate black and white lines one pixel wide, across x (vertical lines) or across y.
Image grating(FrameSize size, bool vertical)
{
    Image image(size, 1);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            image.at(x, y, 0) = ((vertical ? x : y) % 2 == 0) ? 255 : 0;
        }
    }
    return image;
}

} // namespace

class TestAreaScaler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesExactAreaAverage_data();
    void matchesExactAreaAverage();
    void gratingComesOutAsTheExactAverage_data();
    void gratingComesOutAsTheExactAverage();
    void rowRangeMatchesWholeImage_data();
    void rowRangeMatchesWholeImage();
    void threadsScaleBandsAtOnce();
};

void TestAreaScaler::matchesExactAreaAverage_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<int>("channels");

    for (const int channels : {1, 4}) {
        const auto row = [channels](const char *name, FrameSize from, FrameSize to) {
            QTest::addRow("%s, %d channel(s)", name, channels) << from << to << channels;
        };
        row("1:1 copies", {13, 7}, {13, 7});
        row("1.33", {32, 16}, {24, 12});
        row("1.78", {64, 32}, {36, 18});
        row("2", {30, 18}, {15, 9});
        row("2.67", {64, 40}, {24, 15});
        row("3.56", {64, 32}, {18, 9});
        row("different ratios across and down", {50, 21}, {14, 20});
        row("5, odd sides", {45, 35}, {9, 7});
        row("7, more taps than are named", {63, 49}, {9, 7});
        row("down only", {40, 64}, {40, 24});
        row("across only", {64, 20}, {24, 20});
    }
}

void TestAreaScaler::matchesExactAreaAverage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(int, channels);

    const Image source = noise(from, channels);
    const Errors error = errors(scaled(source, to), areaAverage(field(source), to));
    // Two 8-bit roundings, the rows weighted down (half a level) then the result (one level, down,
    // so that on the whole the two cancel), and weights in 1/256.
    QVERIFY2(error.largest <= 1.5 && std::abs(error.mean) <= 0.1,
             qPrintable(QStringLiteral("largest %1, mean %2").arg(error.largest).arg(error.mean)));
}

void TestAreaScaler::gratingComesOutAsTheExactAverage_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<bool>("vertical");

    for (const bool vertical : {true, false}) {
        const auto row = [vertical](const char *name, FrameSize from, FrameSize to) {
            QTest::addRow("%s, %s lines", name, vertical ? "vertical" : "horizontal") << from << to << vertical;
        };
        row("1.33", {64, 48}, {48, 36});
        row("1.78", {256, 144}, {144, 81});
        row("2", {64, 64}, {32, 32});
        row("2.67", {128, 64}, {48, 24});
        row("3.56", {512, 288}, {144, 81});
        row("4", {256, 256}, {64, 64});
    }
}

// A 1-px grating comes out as the exact average gives it: a flat grey of 127.5 where every
// footprint covers whole pairs of lines, and where it does not (8/3), its own stripes, not grey.
void TestAreaScaler::gratingComesOutAsTheExactAverage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(bool, vertical);

    const Image source = grating(from, vertical);
    const Image output = scaled(source, to);
    const Field expected = areaAverage(field(source), to);
    QVERIFY(errors(output, expected).largest <= 1.0);

    const double ratio = vertical ? double(from.width) / to.width : double(from.height) / to.height;
    const auto [least, most] = std::minmax_element(expected.samples.begin(), expected.samples.end());
    if (std::fmod(ratio, 2.0) == 0) {
        QVERIFY(*most - *least < 1e-9);
        for (int y = 0; y < to.height; ++y) {
            for (int x = 0; x < to.width; ++x) {
                QVERIFY2(std::abs(output.at(x, y, 0) - 127.5) <= 0.5,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(output.at(x, y, 0)).arg(x).arg(y)));
            }
        }
    } else if (ratio == 8.0 / 3) {
        QVERIFY2(*most - *least > 60, "the exact average at 8/3 is striped (159, 128, 96, …)");
    }
}

void TestAreaScaler::rowRangeMatchesWholeImage_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");

    for (const int channels : {1, 4}) {
        const auto row = [channels](const char *name, FrameSize from, FrameSize to, int first, int last) {
            QTest::addRow("%s, %d channel(s)", name, channels) << from << to << channels << first << last;
        };
        // 3.46 source rows an output row.
        row("first row", {64, 45}, {18, 13}, 0, 1);
        row("last row", {64, 45}, {18, 13}, 12, 13);
        row("middle", {64, 45}, {18, 13}, 5, 8);
        row("more rows than a band", {64, 90}, {18, 26}, 3, 23);
        row("2.67", {64, 40}, {24, 15}, 4, 10);
        row("down only", {40, 64}, {40, 24}, 7, 20);
        row("across only", {64, 20}, {24, 20}, 3, 19);
        row("1:1", {18, 13}, {18, 13}, 3, 7);
    }
}

// A range is scaled from the source rows it names alone: the rest of the source is garbage here.
void TestAreaScaler::rowRangeMatchesWholeImage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(int, channels);
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);

    const Image source = noise(from, channels);
    const Image whole = scaled(source, to);

    const AreaScaler scaler(from, to, channels);
    const AreaScaler::RowSpan span = scaler.sourceRows(firstRow, lastRow);
    // Exactly the rows the range's footprints touch.
    const double down = double(from.height) / to.height;
    QCOMPARE(span.first, int(std::floor(firstRow * down)));
    QCOMPARE(span.last, std::min(from.height, int(std::ceil(lastRow * down - 1e-9))));

    Image partialSource = source;
    for (int y = 0; y < from.height; ++y) {
        for (int x = 0; (y < span.first || y >= span.last) && x < from.width * channels; ++x) {
            partialSource.at(x / channels, y, x % channels) = std::uint8_t(255 - (x * 31 + y * 17) % 64);
        }
    }
    Image part(to, channels);
    AreaScaler::Scratch scratch = scaler.makeScratch();
    scaler.scaleRows(partialSource.bytes.data(), partialSource.stride,
                     part.bytes.data() + std::ptrdiff_t(firstRow) * part.stride, part.stride, firstRow, lastRow,
                     scratch);
    for (int y = 0; y < to.height; ++y) {
        const bool inRange = y >= firstRow && y < lastRow;
        for (int x = 0; x < to.width * channels; ++x) {
            const std::uint8_t want = inRange ? whole.at(x / channels, y, x % channels) : 0xAA;
            QCOMPARE(part.at(x / channels, y, x % channels), want);
        }
    }
}

// One scaler, two threads each with its own scratch, two bands of one image at once.
void TestAreaScaler::threadsScaleBandsAtOnce()
{
    const FrameSize from{384, 216};
    const FrameSize to{144, 81};
    for (const int channels : {1, 4}) {
        const Image source = noise(from, channels);
        const Image whole = scaled(source, to);
        const AreaScaler scaler(from, to, channels);
        Image banded(to, channels);
        const auto band = [&](int first, int last) {
            AreaScaler::Scratch scratch = scaler.makeScratch();
            for (int round = 0; round < 20; ++round) {
                scaler.scaleRows(source.bytes.data(), source.stride,
                                 banded.bytes.data() + std::ptrdiff_t(first) * banded.stride, banded.stride, first,
                                 last, scratch);
            }
        };
        std::thread top(band, 0, 37);
        std::thread bottom(band, 37, to.height);
        top.join();
        bottom.join();
        QVERIFY(banded.bytes == whole.bytes);
    }
}

QTEST_APPLESS_MAIN(TestAreaScaler)
#include "tst_areascaler.moc"
