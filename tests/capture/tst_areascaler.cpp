// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/AreaScaler.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

// How much of source pixel i the output pixel o covers, in source pixels.
double overlap(int o, int i, int from, int to)
{
    const double start = double(o) * from / to;
    const double end = double(o + 1) * from / to;
    return std::max(0.0, std::min(end, double(i + 1)) - std::max(start, double(i)));
}

// Samples in doubles, with the size and the channels of an image.
struct Field {
    FrameSize size;
    int channels = 1;
    std::vector<double> samples;

    [[nodiscard]] double at(int x, int y, int c) const
    {
        return samples[(std::size_t(y) * std::size_t(size.width) + std::size_t(x)) * std::size_t(channels) +
                       std::size_t(c)];
    }
};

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

// The exact area average of every output sample.
Field areaAverage(const Field &source, FrameSize to)
{
    Field result{to, source.channels, {}};
    const double footprint = double(source.size.width) / to.width * source.size.height / to.height;
    for (int r = 0; r < to.height; ++r) {
        for (int o = 0; o < to.width; ++o) {
            for (int c = 0; c < source.channels; ++c) {
                double sum = 0;
                for (int j = 0; j < source.size.height; ++j) {
                    const double wy = overlap(r, j, source.size.height, to.height);
                    for (int i = 0; wy > 0 && i < source.size.width; ++i) {
                        sum += wy * overlap(o, i, source.size.width, to.width) * source.at(i, j, c);
                    }
                }
                result.samples.push_back(sum / footprint);
            }
        }
    }
    return result;
}

// What the scaler promises: the image halved by exact 2×2 means while both sides are even and
// stay at least the output's, then the area average of what is left.
Field reference(const Image &image, FrameSize to)
{
    Field source = field(image);
    while (source.size.width % 2 == 0 && source.size.height % 2 == 0 && source.size.width / 2 >= to.width &&
           source.size.height / 2 >= to.height) {
        source = areaAverage(source, {source.size.width / 2, source.size.height / 2});
    }
    return areaAverage(source, to);
}

Image scaled(const Image &source, FrameSize to)
{
    Image output(to, source.channels);
    AreaScaler scaler(source.size, to, source.channels);
    scaler.scale(source.bytes.data(), source.stride, output.bytes.data(), output.stride);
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
    void gratingBecomesGrey_data();
    void gratingBecomesGrey();
    void rowRangeMatchesWholeImage_data();
    void rowRangeMatchesWholeImage();
};

void TestAreaScaler::matchesExactAreaAverage_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("roundsUp");

    // roundsUp: a step of libyuv's that averages averages, each with its half rounded up (the 3/4
    // box of a plane, the 2×2 box of BGRA pixels), which leaves the image up to three quarters of a
    // level brighter.
    const auto row = [](const char *name, FrameSize from, FrameSize to, int channels, bool roundsUp = false) {
        QTest::addRow("%s, %d channel(s)", name, channels) << from << to << channels << roundsUp;
    };
    for (const int channels : {1, 4}) {
        row("1:1 copies", {13, 7}, {13, 7}, channels);
        row("1.78", {64, 32}, {36, 18}, channels);
        row("different ratios across and down", {50, 21}, {14, 20}, channels);
        row("2.67, halved then 3/4", {64, 40}, {24, 15}, channels, true);
    }
    row("1.33, libyuv's 3/4", {32, 16}, {24, 12}, 1, true);
    row("1.33, our own", {32, 16}, {24, 12}, 4);
    row("2, halved", {30, 18}, {15, 9}, 1);
    row("2, halved", {30, 18}, {15, 9}, 4, true);
    row("3.56, halved then 1.78", {64, 32}, {18, 9}, 1);
    row("3.56, halved then 1.78", {64, 32}, {18, 9}, 4, true);
    row("5, odd sides, no halving", {45, 35}, {9, 7}, 1);
}

void TestAreaScaler::matchesExactAreaAverage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(int, channels);
    QFETCH(bool, roundsUp);

    const Image source = noise(from, channels);
    const Errors error = errors(scaled(source, to), reference(source, to));
    // Each 8-bit step rounds (a halving, the rows weighted down, the result), ours never always
    // the same way.
    QVERIFY2(error.largest <= 2.0 && std::abs(error.mean) <= (roundsUp ? 0.75 : 0.2),
             qPrintable(QStringLiteral("largest %1, mean %2").arg(error.largest).arg(error.mean)));
}

void TestAreaScaler::gratingBecomesGrey_data()
{
    QTest::addColumn<FrameSize>("from");
    QTest::addColumn<FrameSize>("to");
    QTest::addColumn<bool>("vertical");

    for (const bool vertical : {true, false}) {
        const auto row = [vertical](const char *name, FrameSize from, FrameSize to) {
            QTest::addRow("%s, %s lines", name, vertical ? "vertical" : "horizontal") << from << to << vertical;
        };
        row("1.33", {64, 48}, {48, 36});
        row("2", {64, 64}, {32, 32});
        row("1.78", {256, 144}, {144, 81});
        row("2.67", {128, 64}, {48, 24});
        row("3.56", {512, 288}, {144, 81});
        row("4", {256, 256}, {64, 64});
    }
}

// Every output pixel holds the share of white lines its footprint covers: 127.5 for even ratios,
// and otherwise never further from it than one line's worth of the footprint, never a stripe of
// black or white.
void TestAreaScaler::gratingBecomesGrey()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(bool, vertical);

    const Image source = grating(from, vertical);
    const Image output = scaled(source, to);
    QVERIFY(errors(output, reference(source, to)).largest <= 2.0);

    const double ratio = vertical ? double(from.width) / to.width : double(from.height) / to.height;
    const double spread = std::fmod(ratio, 2.0) == 0 ? 0.5 : 127.5 / ratio + 1;
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            const int level = output.at(x, y, 0);
            QVERIFY2(std::abs(level - 127.5) <= spread,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(level).arg(x).arg(y)));
        }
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
        // 3.46 source rows an output row, no halving (45 is odd).
        row("area step, first row", {64, 45}, {18, 13}, 0, 1);
        row("area step, last row", {64, 45}, {18, 13}, 12, 13);
        row("area step, middle", {64, 45}, {18, 13}, 5, 8);
        row("area step, more rows than a band", {64, 45}, {18, 13}, 0, 13);
        row("halved, then the area step", {64, 44}, {18, 13}, 4, 9);
        // Halved, then 3/4 (libyuv's for a plane, in groups of three rows; ours for pixels).
        row("halved, then 3/4, inside a group", {64, 40}, {24, 15}, 4, 5);
        row("halved, then 3/4, across groups", {64, 40}, {24, 15}, 2, 10);
        row("halved only", {36, 26}, {18, 13}, 3, 7);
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

    AreaScaler scaler(from, to, channels);
    const int group = scaler.rowGroup();
    const int widenedFirst = firstRow / group * group;
    const int widenedLast = std::min(to.height, (lastRow + group - 1) / group * group);
    const AreaScaler::RowSpan span = scaler.sourceRows(firstRow, lastRow);
    QVERIFY(span.first >= 0 && span.first < span.last && span.last <= from.height);
    // No more than the rows the widened range covers, give or take the halvings' whole pairs.
    const double down = double(from.height) / to.height;
    QVERIFY2(span.first >= int(widenedFirst * down) - 4 && span.last <= int(std::ceil(widenedLast * down)) + 4,
             qPrintable(QStringLiteral("%1 to %2").arg(span.first).arg(span.last)));

    Image partialSource = source;
    for (int y = 0; y < from.height; ++y) {
        for (int x = 0; (y < span.first || y >= span.last) && x < from.width * channels; ++x) {
            partialSource.at(x / channels, y, x % channels) = std::uint8_t(255 - (x * 31 + y * 17) % 64);
        }
    }
    Image part(to, channels);
    scaler.scaleRows(partialSource.bytes.data(), partialSource.stride, part.bytes.data(), part.stride, firstRow,
                     lastRow);
    for (int y = 0; y < to.height; ++y) {
        const bool inRange = y >= widenedFirst && y < widenedLast;
        for (int x = 0; x < to.width * channels; ++x) {
            const std::uint8_t want = inRange ? whole.at(x / channels, y, x % channels) : 0xAA;
            QCOMPARE(part.at(x / channels, y, x % channels), want);
        }
    }
}

QTEST_APPLESS_MAIN(TestAreaScaler)
#include "tst_areascaler.moc"
