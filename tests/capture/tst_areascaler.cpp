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

// The exact area average of every output sample, in doubles.
std::vector<double> reference(const Image &source, FrameSize to)
{
    std::vector<double> result(std::size_t(to.width * to.height * source.channels));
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
                const double footprint = double(source.size.width) / to.width * source.size.height / to.height;
                const int at = (r * to.width + o) * source.channels + c;
                result[std::size_t(at)] = sum / footprint;
            }
        }
    }
    return result;
}

Image scaled(const Image &source, FrameSize to)
{
    Image output(to, source.channels);
    AreaScaler scaler(source.size, to, source.channels);
    scaler.scale(source.bytes.data(), source.stride, output.bytes.data(), output.stride);
    return output;
}

double largestError(const Image &output, const std::vector<double> &expected)
{
    double largest = 0;
    for (int y = 0; y < output.size.height; ++y) {
        for (int x = 0; x < output.size.width * output.channels; ++x) {
            const int at = y * output.size.width * output.channels + x;
            const double want = expected[std::size_t(at)];
            largest = std::max(largest, std::abs(output.at(x / output.channels, y, x % output.channels) - want));
        }
    }
    return largest;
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
    }
}

void TestAreaScaler::matchesExactAreaAverage()
{
    QFETCH(FrameSize, from);
    QFETCH(FrameSize, to);
    QFETCH(int, channels);

    const Image source = noise(from, channels);
    const Image output = scaled(source, to);
    QVERIFY2(largestError(output, reference(source, to)) <= 1.0,
             qPrintable(QString::number(largestError(output, reference(source, to)))));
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
        row("2", {64, 64}, {32, 32});
        row("1.78", {256, 144}, {144, 81});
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
    QVERIFY(largestError(output, reference(source, to)) <= 1.0);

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
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("lastRow");

    // 64×45 to 18×13: 3.46 source rows an output row.
    QTest::newRow("first row") << 0 << 1;
    QTest::newRow("last row") << 12 << 13;
    QTest::newRow("middle") << 5 << 8;
    QTest::newRow("all") << 0 << 13;
}

// A range is scaled from the source rows it covers alone: the rest of the source is garbage here.
void TestAreaScaler::rowRangeMatchesWholeImage()
{
    QFETCH(int, firstRow);
    QFETCH(int, lastRow);

    const FrameSize from{64, 45};
    const FrameSize to{18, 13};
    for (const int channels : {1, 4}) {
        const Image source = noise(from, channels);
        const Image whole = scaled(source, to);

        AreaScaler scaler(from, to, channels);
        const AreaScaler::RowSpan span = scaler.sourceRows(firstRow, lastRow);
        QVERIFY(span.first >= 0 && span.first < span.last && span.last <= from.height);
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
            const bool inRange = y >= firstRow && y < lastRow;
            for (int x = 0; x < to.width * channels; ++x) {
                const std::uint8_t want = inRange ? whole.at(x / channels, y, x % channels) : 0xAA;
                QCOMPARE(part.at(x / channels, y, x % channels), want);
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestAreaScaler)
#include "tst_areascaler.moc"
