// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PinnedCpus.h"

#include "Tarnwick/capture/JpegStripEncoder.h"
#include "Tarnwick/capture/StripRows.h"
#include "Tarnwick/capture/StripWorkers.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

std::size_t at(int row, int stride, int column = 0)
{
    return std::size_t(row) * std::size_t(stride) + std::size_t(column);
}

// 4:2:0 planes with rows longer than the picture, so that a reader ignoring the strides trips;
// sharp marks on a smooth ground, as a desktop has them.
struct Planes {
    FrameSize size;
    int lumaStride;
    int chromaStride;
    std::vector<std::uint8_t> y, u, v;

    explicit Planes(FrameSize size)
        : size(size), lumaStride(size.width + 24), chromaStride((size.width + 1) / 2 + 12),
          y(std::size_t(lumaStride) * std::size_t(size.height)),
          u(std::size_t(chromaStride) * std::size_t((size.height + 1) / 2)), v(u.size())
    {
        for (int row = 0; row < size.height; ++row) {
            for (int column = 0; column < size.width; ++column) {
                const bool mark = (column / 3 + row / 5) % 7 == 0 && (row / 16) % 3 != 1;
                luma(column, row) = mark ? 20 : std::uint8_t(120 + (column * 97 / size.width) + row % 11);
            }
        }
        for (int row = 0; row < chromaHeight(); ++row) {
            for (int column = 0; column < chromaWidth(); ++column) {
                u[at(row, chromaStride, column)] = std::uint8_t(128 + (column * 13 + row * 7) % 50 - 25);
                v[at(row, chromaStride, column)] = std::uint8_t(100 + (column ^ row) % 60);
            }
        }
    }

    [[nodiscard]] int chromaWidth() const { return (size.width + 1) / 2; }
    [[nodiscard]] int chromaHeight() const { return (size.height + 1) / 2; }
    std::uint8_t &luma(int column, int row) { return y[at(row, lumaStride, column)]; }

    // A different picture in picture rows [top, bottom): a window moved over them.
    void change(int top, int bottom)
    {
        for (int row = top; row < bottom; ++row) {
            for (int column = size.width / 5; column < size.width; ++column) {
                luma(column, row) = std::uint8_t(255 - luma(column, row));
            }
        }
        for (int row = top / 2; row < (bottom + 1) / 2; ++row) {
            for (int column = 0; column < chromaWidth(); ++column) {
                u[at(row, chromaStride, column)] ^= 0x35;
            }
        }
    }

    [[nodiscard]] YuvPlanesView view() const { return {y.data(), u.data(), v.data(), lumaStride, chromaStride, size}; }
};

// A plane widened to whole blocks and lengthened to whole MCUs by repeating its last sample.
std::vector<std::uint8_t> padded(const std::uint8_t *plane, int stride, int width, int height, int paddedWidth,
                                 int paddedHeight)
{
    std::vector<std::uint8_t> result(std::size_t(paddedWidth) * std::size_t(paddedHeight));
    for (int row = 0; row < paddedHeight; ++row) {
        const std::uint8_t *source = plane + at(std::min(row, height - 1), stride);
        for (int column = 0; column < paddedWidth; ++column) {
            result[at(row, paddedWidth, column)] = source[std::min(column, width - 1)];
        }
    }
    return result;
}

// The whole frame in one compression with the same settings, apart from the code under test.
QByteArray wholeFrameJpeg(const Planes &planes)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(planes.size.width);
    info.image_height = JDIMENSION(planes.size.height);
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 62, TRUE);
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 2;
    info.comp_info[1].h_samp_factor = info.comp_info[1].v_samp_factor = 1;
    info.comp_info[2].h_samp_factor = info.comp_info[2].v_samp_factor = 1;
    info.dct_method = JDCT_ISLOW;
    info.restart_in_rows = 1;
    info.raw_data_in = TRUE;

    const int mcuRows = (planes.size.height + 15) / 16;
    const int lumaWidth = (planes.size.width + 7) / 8 * 8;
    const int chromaWidth = (planes.chromaWidth() + 7) / 8 * 8;
    std::vector<std::uint8_t> y =
        padded(planes.y.data(), planes.lumaStride, planes.size.width, planes.size.height, lumaWidth, mcuRows * 16);
    std::vector<std::uint8_t> u = padded(planes.u.data(), planes.chromaStride, planes.chromaWidth(),
                                         planes.chromaHeight(), chromaWidth, mcuRows * 8);
    std::vector<std::uint8_t> v = padded(planes.v.data(), planes.chromaStride, planes.chromaWidth(),
                                         planes.chromaHeight(), chromaWidth, mcuRows * 8);
    jpeg_start_compress(&info, TRUE);
    for (int mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
        JSAMPROW lumaRows[16];
        JSAMPROW uRows[8];
        JSAMPROW vRows[8];
        for (int i = 0; i < 16; ++i) {
            lumaRows[i] = y.data() + at(mcuRow * 16 + i, lumaWidth);
        }
        for (int i = 0; i < 8; ++i) {
            uRows[i] = u.data() + at(mcuRow * 8 + i, chromaWidth);
            vRows[i] = v.data() + at(mcuRow * 8 + i, chromaWidth);
        }
        JSAMPARRAY image[] = {lumaRows, uRows, vRows};
        jpeg_write_raw_data(&info, image, 16);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray result(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer); // NOLINT(cppcoreguidelines-no-malloc): the library's own allocation
    return result;
}

// Today's frames (TurboJPEG's fast DCT), or with flags TurboJPEG's accurate one, as the segments use.
QByteArray turboJpegFrame(const Planes &planes, int flags = 0)
{
    tjhandle compressor = tjInitCompress();
    const unsigned char *sources[] = {planes.y.data(), planes.u.data(), planes.v.data()};
    const int strides[] = {planes.lumaStride, planes.chromaStride, planes.chromaStride};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    QByteArray result;
    if (tjCompressFromYUVPlanes(compressor, sources, planes.size.width, strides, planes.size.height, TJSAMP_420, &jpeg,
                                &size, 62, flags) == 0) {
        result = QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    }
    tjFree(jpeg);
    tjDestroy(compressor);
    return result;
}

struct DecodeFailure {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

// libjpeg's own decoder into image; false when it refuses the file or warns of damage (a restart
// marker out of turn, say). Apart from its caller, so that nothing of this frame is left unsure
// after the jump.
bool decodeWithLibjpeg(const QByteArray &jpeg, jpeg_decompress_struct &info, DecodeFailure &failure, QImage &image)
{
    if (setjmp(failure.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return failure.errors.num_warnings == 0;
}

QImage decodedByLibjpeg(const QByteArray &jpeg)
{
    jpeg_decompress_struct info{};
    DecodeFailure failure;
    info.err = jpeg_std_error(&failure.errors);
    failure.errors.error_exit = [](j_common_ptr common) {
        std::longjmp(static_cast<DecodeFailure *>(common->client_data)->jump, 1);
    };
    info.client_data = &failure;
    jpeg_create_decompress(&info);
    QImage image;
    const bool decoded = decodeWithLibjpeg(jpeg, info, failure, image);
    jpeg_destroy_decompress(&info);
    return decoded ? image : QImage();
}

QImage decodedByTurboJpeg(const QByteArray &jpeg)
{
    tjhandle decompressor = tjInitDecompress();
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    QImage image;
    if (tjDecompressHeader3(decompressor, bytes, (unsigned long)jpeg.size(), &width, &height, &subsampling,
                            &colourspace) == 0) {
        image = QImage(width, height, QImage::Format_RGB888);
        if (tjDecompress2(decompressor, bytes, (unsigned long)jpeg.size(), image.bits(), width,
                          int(image.bytesPerLine()), height, TJPF_RGB, 0) != 0) {
            image = QImage();
        }
    }
    tjDestroy(decompressor);
    return image;
}

// The marker segment of this type before the scan, or an empty one.
QByteArray headerSegment(const QByteArray &jpeg, quint8 marker)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
        const auto type = quint8(jpeg[at + 1]);
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (type == marker) {
            return jpeg.mid(at, 2 + length);
        }
        if (type == 0xda) {
            return {};
        }
        at += 2 + length;
    }
    return {};
}

int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int row = 0; row < a.height(); ++row) {
        const uchar *left = a.constScanLine(row);
        const uchar *right = b.constScanLine(row);
        for (int i = 0; i < a.width() * 3; ++i) {
            largest = std::max(largest, std::abs(int(left[i]) - int(right[i])));
        }
    }
    return largest;
}

double psnr(const QImage &a, const QImage &b)
{
    double squares = 0;
    for (int row = 0; row < a.height(); ++row) {
        const uchar *left = a.constScanLine(row);
        const uchar *right = b.constScanLine(row);
        for (int i = 0; i < a.width() * 3; ++i) {
            const double difference = double(left[i]) - double(right[i]);
            squares += difference * difference;
        }
    }
    const double mean = squares / (double(a.width()) * a.height() * 3);
    return 10 * std::log10(255.0 * 255.0 / std::max(mean, 1e-9));
}

} // namespace

class TestJpegSegments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinedStripsEqualTheWholeFrame_data();
    void joinedStripsEqualTheWholeFrame();
    void aRowsSegmentIsTheSameInAnyStrip();
    void changedRowsAloneAreCompressedAgain_data();
    void changedRowsAloneAreCompressedAgain();
    void rowsAreMadeJustBeforeTheyAreCompressed();
    void picturesAreTodaysFrames();
    void framesOverTheLimitAreSkipped();
    void planesOfAnotherSizeGiveNoFrame();
    void stripsCoverEveryRowOnce_data();
    void stripsCoverEveryRowOnce();
    void rowsAreSharedInRunsOfNeighbours_data();
    void rowsAreSharedInRunsOfNeighbours();
    void helpersFitTheCoresAllowed_data();
    void helpersFitTheCoresAllowed();
    void idleWorkersAreJoined();
};

void TestJpegSegments::joinedStripsEqualTheWholeFrame_data()
{
    QTest::addColumn<FrameSize>("size");
    QTest::addColumn<int>("strips");

    for (int strips = 1; strips <= 4; ++strips) {
        QTest::addRow("1440×810, last MCU row partial, %d strips", strips) << FrameSize{1440, 810} << strips;
        QTest::addRow("1440×900, %d strips", strips) << FrameSize{1440, 900} << strips;
        QTest::addRow("1366×767, sides not whole MCUs, %d strips", strips) << FrameSize{1366, 767} << strips;
    }
    QTest::addRow("16×16, one MCU, 4 strips asked") << FrameSize{16, 16} << 4;
    QTest::addRow("3×3, under one block, 2 strips") << FrameSize{3, 3} << 2;
}

void TestJpegSegments::joinedStripsEqualTheWholeFrame()
{
    QFETCH(FrameSize, size);
    QFETCH(int, strips);

    const Planes planes(size);
    StripWorkers workers(3);
    JpegStripEncoder encoder(size, workers, strips);
    QCOMPARE(encoder.strips(), std::min(strips, workers.helperThreads() + 1));
    const std::optional<QByteArray> frame = encoder.encode(planes.view());
    QVERIFY(frame.has_value());
    QCOMPARE(*frame, wholeFrameJpeg(planes));

    const QSize expected(size.width, size.height);
    QCOMPARE(decodedByLibjpeg(*frame).size(), expected);
    QCOMPARE(decodedByTurboJpeg(*frame).size(), expected);
    QImage image;
    QVERIFY(image.loadFromData(*frame, "JPEG"));
    QCOMPARE(image.size(), expected);
}

void TestJpegSegments::aRowsSegmentIsTheSameInAnyStrip()
{
    const FrameSize size{1366, 767};
    const Planes planes(size);
    JpegSegmentEncoder encoder(size);
    const int rows = JpegSegmentEncoder::mcuRows(size);
    QCOMPARE(rows, 48);
    QVERIFY(encoder.encode(planes.view(), 0, rows));
    std::vector<QByteArray> inWholeFrame(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const std::span<const std::uint8_t> segment = encoder.segment(row);
        QVERIFY(!segment.empty());
        inWholeFrame[std::size_t(row)] =
            QByteArray(reinterpret_cast<const char *>(segment.data()), qsizetype(segment.size()));
    }
    for (const auto &[first, last] : {std::pair(0, 1), std::pair(20, 27), std::pair(46, 48), std::pair(47, 48)}) {
        QVERIFY(encoder.encode(planes.view(), first, last));
        QVERIFY(encoder.segment(first - 1).empty());
        QVERIFY(encoder.segment(last).empty());
        for (int row = first; row < last; ++row) {
            const std::span<const std::uint8_t> segment = encoder.segment(row);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(segment.data()), qsizetype(segment.size())),
                     inWholeFrame[std::size_t(row)]);
        }
    }
}

void TestJpegSegments::changedRowsAloneAreCompressedAgain_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("timesSaid");
    QTest::addColumn<bool>("said");

    // 1440×810: 51 MCU rows, the last 10 pixels high.
    QTest::addRow("top row") << 0 << 5 << 1 << true;
    QTest::addRow("bottom, partial row") << 803 << 810 << 1 << true;
    QTest::addRow("one middle row") << 403 << 411 << 1 << true;
    QTest::addRow("across two middle rows") << 410 << 420 << 1 << true;
    QTest::addRow("all rows") << 0 << 810 << 1 << true;
    QTest::addRow("overlapping ranges given twice") << 100 << 300 << 2 << true;
    QTest::addRow("a change not said keeps the old rows") << 403 << 411 << 0 << false;
}

void TestJpegSegments::changedRowsAloneAreCompressedAgain()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, timesSaid);
    QFETCH(bool, said);

    const FrameSize size{1440, 810};
    Planes planes(size);
    StripWorkers workers(3);
    JpegStripEncoder encoder(size, workers, 3);
    const std::optional<QByteArray> before = encoder.encode(planes.view());
    QVERIFY(before.has_value());

    planes.change(top, bottom);
    const McuRowRange touched = JpegStripEncoder::mcuRowsOf(top, bottom);
    std::vector<McuRowRange> changed;
    for (int i = 0; i < timesSaid; ++i) {
        changed.push_back(touched);
        changed.push_back({touched.first, (touched.first + touched.last + 1) / 2});
    }
    const std::optional<QByteArray> after = encoder.encode(planes.view(), changed);
    QVERIFY(after.has_value());
    if (!said) {
        QCOMPARE(*after, *before);
        return;
    }
    const QByteArray whole = wholeFrameJpeg(planes);
    QVERIFY(whole != *before);
    QCOMPARE(*after, whole);
    const QImage decoded = decodedByTurboJpeg(*after);
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded, decodedByTurboJpeg(whole));
    QCOMPARE(decodedByLibjpeg(*after), decodedByLibjpeg(whole));
}

// Each strip's rows are made on its own thread, in runs from the row asked for, each row before
// the compressor reads it; a row that cannot be made gives no frame, and is made and compressed
// again in the next.
void TestJpegSegments::rowsAreMadeJustBeforeTheyAreCompressed()
{
    const FrameSize size{1440, 810};
    const Planes source(size);
    Planes planes(size);
    planes.change(0, size.height);
    const int rows = JpegSegmentEncoder::mcuRows(size);
    StripWorkers workers(3);
    JpegStripEncoder encoder(size, workers, 3);
    std::vector<std::atomic<int>> timesMade(static_cast<std::size_t>(rows));
    std::atomic<int> failing = -1;
    std::atomic<bool> strangeStrip = false;
    const auto makeRows = [&](int strip, McuRowRange run) {
        if (strip < 0 || strip >= encoder.strips()) {
            strangeStrip = true;
        }
        const int count = std::min(2, run.last - run.first); // rows in pairs, as bands of scaling go
        if (failing >= run.first && failing < run.first + count) {
            return 0;
        }
        const int top = run.first * 16;
        const int bottom = std::min(size.height, (run.first + count) * 16);
        for (int row = top; row < bottom; ++row) {
            std::memcpy(&planes.y[at(row, planes.lumaStride)], &source.y[at(row, source.lumaStride)],
                        std::size_t(size.width));
        }
        for (int row = top / 2; row < (bottom + 1) / 2; ++row) {
            std::memcpy(&planes.u[at(row, planes.chromaStride)], &source.u[at(row, source.chromaStride)],
                        std::size_t(source.chromaWidth()));
            std::memcpy(&planes.v[at(row, planes.chromaStride)], &source.v[at(row, source.chromaStride)],
                        std::size_t(source.chromaWidth()));
        }
        for (int row = run.first; row < run.first + count; ++row) {
            ++timesMade[std::size_t(row)];
        }
        return count;
    };
    const McuRowRange all{0, rows};

    failing = 30;
    QCOMPARE(encoder.encode(planes.view(), std::span(&all, 1), RowMaker(makeRows)), std::nullopt);
    QCOMPARE(timesMade[30].load(), 0);
    failing = -1;
    for (std::atomic<int> &times : timesMade) {
        times = 0;
    }
    const McuRowRange none{};
    const std::optional<QByteArray> frame = encoder.encode(planes.view(), std::span(&none, 1), RowMaker(makeRows));
    QVERIFY(frame.has_value());
    QCOMPARE(*frame, wholeFrameJpeg(source));
    // The rows the failed frame left uncompressed are made again, none twice.
    QVERIFY(std::all_of(timesMade.begin(), timesMade.end(), [](const std::atomic<int> &times) { return times <= 1; }));
    QVERIFY(timesMade[30] == 1);
    QVERIFY(!strangeStrip);
}

void TestJpegSegments::picturesAreTodaysFrames()
{
    // Sizes a frame has: its sides are even.
    for (const FrameSize size : {FrameSize{1440, 810}, FrameSize{1366, 766}}) {
        const Planes planes(size);
        StripWorkers workers(2);
        JpegStripEncoder encoder(size, workers, 3);
        const QByteArray frame = encoder.encode(planes.view()).value_or(QByteArray());
        const QByteArray today = turboJpegFrame(planes);
        QVERIFY(!today.isEmpty());
        for (const quint8 marker :
             {0xe0 /* JFIF */, 0xdb /* quantisation */, 0xc0 /* baseline frame */, 0xc4 /* Huffman tables */}) {
            QCOMPARE(headerSegment(frame, marker), headerSegment(today, marker));
        }
        QVERIFY(!headerSegment(frame, 0xdd).isEmpty()); // restart interval

        const QImage decoded = decodedByTurboJpeg(frame);
        QVERIFY(!decoded.isNull());
        QCOMPARE(largestDifference(decoded, decodedByTurboJpeg(turboJpegFrame(planes, TJFLAG_ACCURATEDCT))), 0);
        // Today's fast DCT rounds differently, most at sharp edges; the two pictures stay close.
        const QImage todays = decodedByTurboJpeg(today);
        QCOMPARE(decoded.size(), todays.size());
        const double closeness = psnr(decoded, todays);
        QVERIFY2(closeness > 36, qPrintable(QStringLiteral("%1 dB").arg(closeness)));
    }
}

void TestJpegSegments::framesOverTheLimitAreSkipped()
{
    const FrameSize size{1440, 810};
    const Planes planes(size);
    const qsizetype bytes = wholeFrameJpeg(planes).size();
    StripWorkers workers(1);

    JpegStripEncoder tooSmall(size, workers, 2, bytes - 1);
    QCOMPARE(tooSmall.encode(planes.view()), std::nullopt);

    JpegStripEncoder justRight(size, workers, 2, bytes);
    const std::optional<QByteArray> frame = justRight.encode(planes.view());
    QVERIFY(frame.has_value());
    QCOMPARE(frame->size(), bytes);
}

void TestJpegSegments::planesOfAnotherSizeGiveNoFrame()
{
    StripWorkers workers(1);
    JpegStripEncoder encoder({1440, 810}, workers, 2);
    const Planes planes({1440, 808});
    QCOMPARE(encoder.encode(planes.view()), std::nullopt);
    JpegSegmentEncoder segments({1440, 810});
    QVERIFY(!segments.encode(planes.view(), 0, 1));
    QVERIFY(segments.segment(0).empty());
}

void TestJpegSegments::stripsCoverEveryRowOnce_data()
{
    QTest::addColumn<int>("helpers");
    QTest::addColumn<int>("strips");

    QTest::addRow("no helpers, the caller alone") << 0 << 4;
    QTest::addRow("one helper, one strip") << 1 << 1;
    QTest::addRow("three helpers, four strips") << 3 << 4;
    QTest::addRow("three helpers, more strips than threads") << 3 << 17;
}

void TestJpegSegments::stripsCoverEveryRowOnce()
{
    QFETCH(int, helpers);
    QFETCH(int, strips);

    StripWorkers workers(helpers);
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::atomic<int>> runs(std::size_t(strips) + 1);
        workers.run(strips, [&](int strip) { ++runs[std::size_t(strip)]; });
        for (int strip = 0; strip < strips; ++strip) {
            QCOMPARE(runs[std::size_t(strip)].load(), 1);
        }
        QCOMPARE(runs[std::size_t(strips)].load(), 0);
    }
}

void TestJpegSegments::rowsAreSharedInRunsOfNeighbours_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("mostStrips");
    // Each strip's runs as first-last (last not included), strips apart by " | ".
    QTest::addColumn<QString>("expected");

    QTest::addRow("ten rows in three strips") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 3 << u"0-3 | 3-6 | 6-10"_s;
    QTest::addRow("gaps split a strip's runs, a run goes on across strips")
        << QList<int>{1, 2, 5, 6, 7, 9} << 2 << u"1-3 5-6 | 6-8 9-10"_s;
    QTest::addRow("fewer rows than strips: one each, none empty") << QList<int>{4, 40} << 4 << u"4-5 | 40-41"_s;
    QTest::addRow("one strip takes all") << QList<int>{0, 1, 3} << 1 << u"0-2 3-4"_s;
    QTest::addRow("no rows, no strips") << QList<int>{} << 4 << QString();
}

void TestJpegSegments::rowsAreSharedInRunsOfNeighbours()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, mostStrips);
    QFETCH(QString, expected);

    const std::vector<int> ordered(rows.begin(), rows.end());
    const int strips = stripsFor(ordered.size(), mostStrips);
    QStringList shares;
    for (int strip = 0; strip < strips; ++strip) {
        QStringList runs;
        forEachRunInStrip(ordered, strip, strips,
                          [&](McuRowRange run) { runs.append(u"%1-%2"_s.arg(run.first).arg(run.last)); });
        shares.append(runs.join(u' '));
    }
    QCOMPARE(shares.join(u" | "_s), expected);
}

void TestJpegSegments::helpersFitTheCoresAllowed_data()
{
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("helpers");

    QTest::addRow("one CPU: the caller alone") << 1 << 3 << 0;
    QTest::addRow("two CPUs, as under taskset -c 0,1: one helper") << 2 << 3 << 1;
    QTest::addRow("three CPUs: two helpers") << 3 << 3 << 2;
    QTest::addRow("eight CPUs: the three asked") << 8 << 3 << 3;
    QTest::addRow("two CPUs, none asked") << 2 << 0 << 0;
}

void TestJpegSegments::helpersFitTheCoresAllowed()
{
    QFETCH(int, cpus);
    QFETCH(int, asked);
    QFETCH(int, helpers);

    const PinnedCpus pinned(cpus);
    if (!pinned.pinned()) {
        QSKIP(qPrintable(u"this process may not run on %1 CPUs here"_s.arg(cpus)));
    }
    QCOMPARE(StripWorkers::usableCores(), cpus);
    StripWorkers workers(asked);
    QCOMPARE(workers.helperThreads(), helpers);
}

void TestJpegSegments::idleWorkersAreJoined()
{
    auto workers = std::make_unique<StripWorkers>(3);
    bool ran = false;
    workers->run(0, [&](int) { ran = true; });
    QVERIFY(!ran);
    workers.reset(); // a hang here is the fault
}

QTEST_GUILESS_MAIN(TestJpegSegments)
#include "tst_jpegsegments.moc"
