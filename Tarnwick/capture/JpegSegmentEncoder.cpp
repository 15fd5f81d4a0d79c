// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/JpegSegmentEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace tarnwick {

namespace {

constexpr int jpegQuality = 62;
constexpr int mcuHeight = 16;
// The library's own limit on a side.
constexpr int largestSide = 65500;
constexpr std::uint8_t startOfScan = 0xda;

int wholeBlocks(int samples)
{
    return (samples + 7) / 8 * 8;
}

// Where the entropy-coded data starts: just past the scan header; 0 when the bytes hold none.
std::size_t scanStart(const std::uint8_t *bytes, std::size_t size)
{
    std::size_t at = 2; // past the start of image
    while (at + 4 <= size && bytes[at] == 0xff) {
        const std::uint8_t marker = bytes[at + 1];
        at += 2 + ((std::size_t(bytes[at + 2]) << 8) | bytes[at + 3]);
        if (marker == startOfScan) {
            return at <= size ? at : 0;
        }
    }
    return 0;
}

} // namespace

struct JpegSegmentEncoder::Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    jpeg_destination_mgr destination{};
    std::vector<std::uint8_t> output;
    bool created = false;

    static Compressor &of(j_compress_ptr info) { return *static_cast<Compressor *>(info->client_data); }

    [[nodiscard]] std::size_t written() const { return std::size_t(destination.next_output_byte - output.data()); }
};

JpegSegmentEncoder::JpegSegmentEncoder(FrameSize frameSize)
    : m_frameSize(frameSize), m_compressor(std::make_unique<Compressor>()),
      m_segments(std::size_t(std::max(0, mcuRows(frameSize))))
{
    if (frameSize.width < 1 || frameSize.height < 1 || frameSize.width > largestSide ||
        frameSize.height > largestSide) {
        m_compressor.reset();
        return;
    }
    const int chromaWidth = (frameSize.width + 1) / 2;
    m_components[0] = {frameSize.width, wholeBlocks(frameSize.width), frameSize.height, mcuHeight, {}, {}};
    for (int chroma = 1; chroma < 3; ++chroma) {
        m_components[chroma] = {chromaWidth, wholeBlocks(chromaWidth), (frameSize.height + 1) / 2, mcuHeight / 2, {},
                                {}};
    }
    for (Component &component : m_components) {
        component.padded.resize(std::size_t(component.paddedWidth) * std::size_t(component.rowsPerMcu));
        component.rows.resize(std::size_t(component.rowsPerMcu));
    }

    Compressor &c = *m_compressor;
    c.info.err = jpeg_std_error(&c.errors);
    c.errors.error_exit = [](j_common_ptr info) {
        std::longjmp(static_cast<Compressor *>(info->client_data)->failed, 1);
    };
    c.errors.output_message = [](j_common_ptr) {}; // failures are answered, not printed
    c.info.client_data = &c;
    c.output.resize(std::size_t(m_components[0].paddedWidth) * mcuHeight * 2 + 4096);
    c.destination.init_destination = [](j_compress_ptr info) {
        Compressor &compressor = Compressor::of(info);
        compressor.destination.next_output_byte = compressor.output.data();
        compressor.destination.free_in_buffer = compressor.output.size();
    };
    // Grows to the largest strip once; later strips fit.
    c.destination.empty_output_buffer = [](j_compress_ptr info) -> boolean {
        Compressor &compressor = Compressor::of(info);
        const std::size_t full = compressor.output.size();
        compressor.output.resize(full * 2);
        compressor.destination.next_output_byte = compressor.output.data() + full;
        compressor.destination.free_in_buffer = full;
        return TRUE;
    };
    c.destination.term_destination = [](j_compress_ptr) {};

    if (setjmp(c.failed) != 0) {
        if (c.created) {
            jpeg_destroy_compress(&c.info);
        }
        m_compressor.reset();
        return;
    }
    jpeg_create_compress(&c.info);
    c.created = true;
    c.info.dest = &c.destination;
    c.info.image_width = JDIMENSION(frameSize.width);
    c.info.image_height = JDIMENSION(frameSize.height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c.info);
    jpeg_set_colorspace(&c.info, JCS_YCbCr);
    jpeg_set_quality(&c.info, jpegQuality, TRUE);
    c.info.comp_info[0].h_samp_factor = 2;
    c.info.comp_info[0].v_samp_factor = 2;
    for (int chroma = 1; chroma < 3; ++chroma) {
        c.info.comp_info[chroma].h_samp_factor = 1;
        c.info.comp_info[chroma].v_samp_factor = 1;
    }
    // The accurate DCT has AVX2 code where the fast one has SSE2 only: measured, the fast one saved
    // nothing (7.05 against 7.03 ms for a 1440×810 frame), and the accurate one is closer.
    c.info.dct_method = JDCT_ISLOW;
    c.info.optimize_coding = FALSE;
    c.info.restart_in_rows = 1;
    c.info.raw_data_in = TRUE;
}

JpegSegmentEncoder::~JpegSegmentEncoder()
{
    if (m_compressor != nullptr && m_compressor->created) {
        jpeg_destroy_compress(&m_compressor->info);
    }
}

QByteArray JpegSegmentEncoder::frameHeader()
{
    m_firstRow = m_lastRow = 0;
    if (m_compressor == nullptr) {
        return {};
    }
    // The picture of this pass is never looked at: whatever the row buffers hold.
    for (Component &component : m_components) {
        for (int i = 0; i < component.rowsPerMcu; ++i) {
            component.rows[std::size_t(i)] = component.padded.data() + std::ptrdiff_t(i) * component.paddedWidth;
        }
    }
    // The headers are all out once the first MCU row is: compress that much, keep what precedes
    // the scan's data and drop the rest.
    if (!compress(nullptr, 0, 1, {}, 0)) {
        return {};
    }
    Compressor &c = *m_compressor;
    const std::size_t end = scanStart(c.output.data(), c.written());
    jpeg_abort_compress(&c.info);
    return QByteArray(reinterpret_cast<const char *>(c.output.data()), qsizetype(end));
}

bool JpegSegmentEncoder::encode(const YuvPlanesView &planes, int firstRow, int lastRow, const RowMaker &makeRows,
                                int strip)
{
    m_firstRow = m_lastRow = 0;
    if (m_compressor == nullptr || planes.size != m_frameSize || planes.y == nullptr || planes.u == nullptr ||
        planes.v == nullptr || planes.lumaStride < m_components[0].width ||
        planes.chromaStride < m_components[1].width || firstRow < 0 || firstRow >= lastRow ||
        lastRow > mcuRows(m_frameSize)) {
        return false;
    }
    if (!compress(&planes, firstRow, lastRow, makeRows, strip) || !split(firstRow, lastRow)) {
        return false;
    }
    m_firstRow = firstRow;
    m_lastRow = lastRow;
    return true;
}

std::span<const std::uint8_t> JpegSegmentEncoder::segment(int row) const
{
    if (row < m_firstRow || row >= m_lastRow) {
        return {};
    }
    const Span &span = m_segments[std::size_t(row)];
    return {m_compressor->output.data() + span.begin, span.end - span.begin};
}

// The compressor reads whole blocks: rows are widened by their last sample and the last row is
// repeated below the picture, as a whole-frame compression of the same planes pads them. Every MCU
// row is copied, even where it could be read in place: the compressor reads a block as 8 bytes
// from each of 8 rows, which in the planes missed the cache on nearly every block; copied in line
// first, a 1440×810 frame took 6.5 ms of CPU where it had taken 7.0 (bench_jpeg_segments).
void JpegSegmentEncoder::pointRows(const YuvPlanesView &planes, int mcuRow)
{
    const std::uint8_t *origins[] = {planes.y, planes.u, planes.v};
    const int strides[] = {planes.lumaStride, planes.chromaStride, planes.chromaStride};
    for (int index = 0; index < 3; ++index) {
        Component &component = m_components[index];
        for (int i = 0; i < component.rowsPerMcu; ++i) {
            const int row = std::min(mcuRow * component.rowsPerMcu + i, component.height - 1);
            const std::uint8_t *source = origins[index] + std::ptrdiff_t(row) * strides[index];
            std::uint8_t *copy = component.padded.data() + std::ptrdiff_t(i) * component.paddedWidth;
            std::memcpy(copy, source, std::size_t(component.width));
            std::memset(copy + component.width, source[component.width - 1],
                        std::size_t(component.paddedWidth - component.width));
            component.rows[std::size_t(i)] = copy;
        }
    }
}

// A picture of the strip's height, its own restarts after each MCU row; without planes it stops
// after the first row, for the headers, and leaves the compression for the caller to abort.
bool JpegSegmentEncoder::compress(const YuvPlanesView *planes, int firstRow, int lastRow, const RowMaker &makeRows,
                                  int strip)
{
    const bool headerOnly = planes == nullptr;
    Compressor &c = *m_compressor;
    if (setjmp(c.failed) != 0) {
        jpeg_abort_compress(&c.info);
        return false;
    }
    const int top = firstRow * mcuHeight;
    c.info.image_height =
        JDIMENSION(headerOnly ? m_frameSize.height : std::min(lastRow * mcuHeight, m_frameSize.height) - top);
    jpeg_start_compress(&c.info, TRUE);
    JSAMPARRAY image[] = {m_components[0].rows.data(), m_components[1].rows.data(), m_components[2].rows.data()};
    int made = makeRows.empty() ? lastRow : firstRow;
    for (int row = firstRow; row < lastRow; ++row) {
        if (row >= made) {
            const int count = makeRows(strip, {row, lastRow});
            if (count <= 0) {
                jpeg_abort_compress(&c.info);
                return false;
            }
            made = row + count;
        }
        if (planes != nullptr) {
            pointRows(*planes, row);
        }
        if (jpeg_write_raw_data(&c.info, image, mcuHeight) != mcuHeight) {
            jpeg_abort_compress(&c.info);
            return false;
        }
        if (headerOnly) {
            return true;
        }
        m_segments[std::size_t(row)].end = c.written(); // where split() looks for its marker from
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// Cuts the strip's scan at its markers: a restart after each row but the last, then the end of
// image. Entropy-coded data stuffs a zero after every 0xFF, so any other 0xFF starts a marker. A
// row's marker follows within a few bytes of where its last MCU left the output (the bits still
// held, padded), so only from there is it looked for: scanning the whole scan cost a tenth of a
// millisecond a frame.
bool JpegSegmentEncoder::split(int firstRow, int lastRow)
{
    const std::uint8_t *bytes = m_compressor->output.data();
    const std::size_t size = m_compressor->written();
    std::size_t begin = scanStart(bytes, size);
    if (begin == 0) {
        return false;
    }
    for (int row = firstRow; row < lastRow; ++row) {
        std::size_t at = std::max(begin, m_segments[std::size_t(row)].end);
        for (;;) {
            const void *found = at < size ? std::memchr(bytes + at, 0xff, size - at) : nullptr;
            if (found == nullptr) {
                return false;
            }
            at = std::size_t(static_cast<const std::uint8_t *>(found) - bytes);
            if (at + 1 >= size) {
                return false;
            }
            if (bytes[at + 1] != 0x00) {
                break;
            }
            at += 2;
        }
        const std::uint8_t next = bytes[at + 1];
        const bool last = row == lastRow - 1;
        if (last ? next != JPEG_EOI : next < JPEG_RST0 || next > JPEG_RST0 + 7) {
            return false;
        }
        m_segments[std::size_t(row)] = {begin, at};
        begin = at + 2;
    }
    return begin == size;
}

} // namespace tarnwick
