// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/AreaScaler.h"

#include <libyuv/rotate.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace tarnwick {

namespace {

// Weights in 1/256: a sample times its weight, summed with the others of its footprint and the
// rounding half, fits 16 bits (255 × 256 + 128), so the loops run on 16-bit lanes.
constexpr int weightBits = 8;
// Halves round up on the way down and down on the way across, so that the two roundings do not
// brighten the image between them (by a third of a level at 4/3, where halves are common).
constexpr std::uint16_t roundingUp = 1U << (weightBits - 1);
constexpr std::uint16_t roundingDown = roundingUp - 1;

// Output rows are reduced across in bands of this many: one 16-byte vector of a plane's samples.
constexpr int bandRows = 16;

// Rows are run through in blocks of this many samples: GCC at -O2 vectorises only loops whose
// length it knows.
constexpr std::size_t block = 32;

// Up to this many taps the loops below name each tap on its own, which GCC and clang keep in
// registers and vectorise; more, rare (above 4.5× on a side), go through a loop over the taps.
constexpr int mostNamedTaps = 6;

// Σ weights[k] × samples[k] + rounding, in 1/256, of up to six named taps, the rest 0.
struct Taps {
    std::uint16_t w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0;

    Taps(const std::uint16_t *weights, int count)
        : w0(weights[0]), w1(count > 1 ? weights[1] : 0), w2(count > 2 ? weights[2] : 0),
          w3(count > 3 ? weights[3] : 0), w4(count > 4 ? weights[4] : 0), w5(count > 5 ? weights[5] : 0)
    {
    }
};

template <int count>
[[gnu::always_inline]] inline std::uint8_t weighed(const Taps &taps, std::uint16_t rounding, std::uint8_t s0,
                                                   std::uint8_t s1, std::uint8_t s2, std::uint8_t s3, std::uint8_t s4,
                                                   std::uint8_t s5)
{
    auto sum = std::uint16_t(rounding + taps.w0 * s0);
    if constexpr (count > 1) {
        sum = std::uint16_t(sum + taps.w1 * s1);
    }
    if constexpr (count > 2) {
        sum = std::uint16_t(sum + taps.w2 * s2);
    }
    if constexpr (count > 3) {
        sum = std::uint16_t(sum + taps.w3 * s3);
    }
    if constexpr (count > 4) {
        sum = std::uint16_t(sum + taps.w4 * s4);
    }
    if constexpr (count > 5) {
        sum = std::uint16_t(sum + taps.w5 * s5);
    }
    return std::uint8_t(sum >> weightBits);
}

// output[x] = Σ weights[k] × line k[x] over the footprint's lines, in 1/256, rounded.
template <int count>
[[gnu::always_inline]] inline void weighDown(const std::uint8_t *source, std::ptrdiff_t stride,
                                             const std::uint16_t *weights, std::uint8_t *__restrict output,
                                             std::size_t samples)
{
    const Taps taps(weights, count);
    const std::uint8_t *__restrict l0 = source;
    const std::uint8_t *__restrict l1 = source + (count > 1 ? stride : 0);
    const std::uint8_t *__restrict l2 = source + (count > 2 ? 2 * stride : 0);
    const std::uint8_t *__restrict l3 = source + (count > 3 ? 3 * stride : 0);
    const std::uint8_t *__restrict l4 = source + (count > 4 ? 4 * stride : 0);
    const std::uint8_t *__restrict l5 = source + (count > 5 ? 5 * stride : 0);
    std::size_t x = 0;
    for (; x + block <= samples; x += block) {
        for (std::size_t i = 0; i < block; ++i) {
            const std::size_t at = x + i;
            output[at] = weighed<count>(taps, roundingUp, l0[at], l1[at], l2[at], l3[at], l4[at], l5[at]);
        }
    }
    for (; x < samples; ++x) {
        output[x] = weighed<count>(taps, roundingUp, l0[x], l1[x], l2[x], l3[x], l4[x], l5[x]);
    }
}

// The same for footprints of more lines: their sums gathered in 16-bit lanes, line by line.
[[gnu::always_inline]] inline void weighDownMany(const std::uint8_t *source, std::ptrdiff_t stride,
                                                 const std::uint16_t *weights, int count,
                                                 std::uint8_t *__restrict output, std::size_t samples,
                                                 std::uint16_t *__restrict sums)
{
    std::fill(sums, sums + samples, roundingUp);
    for (int k = 0; k < count; ++k) {
        const std::uint8_t *__restrict line = source + k * stride;
        const std::uint16_t weight = weights[k];
        for (std::size_t x = 0; x < samples; ++x) {
            sums[x] = std::uint16_t(sums[x] + weight * line[x]);
        }
    }
    for (std::size_t x = 0; x < samples; ++x) {
        output[x] = std::uint8_t(sums[x] >> weightBits);
    }
}

// Weighing rows down reads the whole image, four bytes a pixel: AVX2's wider lanes take a third
// off that where the CPU has them (5120×2880, 3.56 rows an output row).
[[gnu::target_clones("avx2", "default")]] void weighLinesDown(const std::uint8_t *lines, std::ptrdiff_t stride,
                                                              const std::uint16_t *weights, int count,
                                                              std::uint8_t *output, std::size_t samples,
                                                              std::uint16_t *sums)
{
    static_assert(mostNamedTaps == 6);
    switch (count) {
    case 1: std::memcpy(output, lines, samples); break;
    case 2: weighDown<2>(lines, stride, weights, output, samples); break;
    case 3: weighDown<3>(lines, stride, weights, output, samples); break;
    case 4: weighDown<4>(lines, stride, weights, output, samples); break;
    case 5: weighDown<5>(lines, stride, weights, output, samples); break;
    case 6: weighDown<6>(lines, stride, weights, output, samples); break;
    default: weighDownMany(lines, stride, weights, count, output, samples, sums); break;
    }
}

// A band turned on its side holds, for each input column, its lanes (the band's rows, times the
// channels) side by side; each output column is the weighted sum of a few such columns, all
// lanes at once.
template <int lanes, int count>
void reduceAcross(const std::uint8_t *__restrict turned, std::span<const int> firsts, const std::uint16_t *weights,
                  int stride, std::uint8_t *__restrict reduced)
{
    for (const int first : firsts) {
        const Taps taps(weights, count);
        const std::uint8_t *c0 = turned + std::ptrdiff_t(first) * lanes;
        const std::uint8_t *c1 = c0 + (count > 1 ? lanes : 0);
        const std::uint8_t *c2 = c0 + (count > 2 ? 2 * lanes : 0);
        const std::uint8_t *c3 = c0 + (count > 3 ? 3 * lanes : 0);
        const std::uint8_t *c4 = c0 + (count > 4 ? 4 * lanes : 0);
        const std::uint8_t *c5 = c0 + (count > 5 ? 5 * lanes : 0);
        for (int lane = 0; lane < lanes; ++lane) {
            reduced[lane] =
                weighed<count>(taps, roundingDown, c0[lane], c1[lane], c2[lane], c3[lane], c4[lane], c5[lane]);
        }
        weights += stride;
        reduced += lanes;
    }
}

// The same for footprints of more columns.
template <int lanes>
void reduceAcrossMany(const std::uint8_t *__restrict turned, std::span<const int> firsts, const std::uint16_t *weights,
                      int count, std::uint8_t *__restrict reduced)
{
    for (const int first : firsts) {
        const std::uint8_t *column = turned + std::ptrdiff_t(first) * lanes;
        std::uint16_t sums[lanes];
        std::fill(sums, sums + lanes, roundingDown);
        for (int k = 0; k < count; ++k) {
            for (int lane = 0; lane < lanes; ++lane) {
                sums[lane] = std::uint16_t(sums[lane] + weights[k] * column[k * lanes + lane]);
            }
        }
        for (int lane = 0; lane < lanes; ++lane) {
            reduced[lane] = std::uint8_t(sums[lane] >> weightBits);
        }
        weights += count;
        reduced += lanes;
    }
}

template <int lanes>
void reduceAcross(const std::uint8_t *turned, std::span<const int> firsts, const std::uint16_t *weights, int taps,
                  std::uint8_t *reduced)
{
    static_assert(mostNamedTaps == 6);
    switch (taps) {
    case 1: return reduceAcross<lanes, 1>(turned, firsts, weights, taps, reduced);
    case 2: return reduceAcross<lanes, 2>(turned, firsts, weights, taps, reduced);
    case 3: return reduceAcross<lanes, 3>(turned, firsts, weights, taps, reduced);
    case 4: return reduceAcross<lanes, 4>(turned, firsts, weights, taps, reduced);
    case 5: return reduceAcross<lanes, 5>(turned, firsts, weights, taps, reduced);
    case 6: return reduceAcross<lanes, 6>(turned, firsts, weights, taps, reduced);
    default: return reduceAcrossMany<lanes>(turned, firsts, weights, taps, reduced);
    }
}

// dst[x][y] = src[y][x] for four-byte pixels; libyuv turns only bytes.
void turnPixels(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int width,
                int height)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *line = source + std::ptrdiff_t(y) * sourceStride;
        for (int x = 0; x < width; ++x) {
            std::memcpy(output + std::ptrdiff_t(x) * outputStride + std::ptrdiff_t(y) * 4, line + std::ptrdiff_t(x) * 4,
                        4);
        }
    }
}

void turn(int channels, const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int width,
          int height)
{
    if (channels == 1) {
        libyuv::TransposePlane(source, sourceStride, output, outputStride, width, height);
    } else {
        turnPixels(source, sourceStride, output, outputStride, width, height);
    }
}

} // namespace

// Output index o covers [o·from, (o+1)·from) and input index i covers [i·to, (i+1)·to), in
// units of 1/(from·to) of an input sample, so every overlap is a whole number. Each weight is
// the rounded running total less the one before, so that the rounding errors do not add up
// across a footprint.
AreaScaler::Axis AreaScaler::makeAxis(int from, int to)
{
    Axis axis;
    for (int o = 0; o < to; ++o) {
        const std::int64_t start = std::int64_t(o) * from;
        const std::int64_t end = start + from;
        axis.taps = std::max(axis.taps, int((end + to - 1) / to - start / to));
    }
    axis.first.resize(std::size_t(std::max(to, 0)));
    axis.count.resize(axis.first.size());
    axis.weights.assign(axis.first.size() * std::size_t(axis.taps), 0);
    for (int o = 0; o < to; ++o) {
        const std::int64_t start = std::int64_t(o) * from;
        const std::int64_t end = start + from;
        const int first = int(start / to);
        const int last = int((end + to - 1) / to);
        axis.first[std::size_t(o)] = first;
        axis.count[std::size_t(o)] = last - first;
        std::int64_t covered = 0;
        std::int64_t given = 0;
        for (int i = first; i < last; ++i) {
            covered += std::min<std::int64_t>((std::int64_t(i) + 1) * to, end) -
                       std::max<std::int64_t>(std::int64_t(i) * to, start);
            const std::int64_t total = (covered * (1 << weightBits) + from / 2) / from;
            axis.weights[std::size_t(o) * std::size_t(axis.taps) + std::size_t(i - first)] =
                std::uint16_t(total - given);
            given = total;
        }
    }
    return axis;
}

AreaScaler::AreaScaler(FrameSize from, FrameSize to, int channels) : m_from(from), m_to(to), m_channels(channels)
{
    if (!empty()) {
        m_across = makeAxis(from.width, to.width);
        m_down = makeAxis(from.height, to.height);
    }
}

bool AreaScaler::empty() const
{
    return m_from.width <= 0 || m_from.height <= 0 || m_to.width <= 0 || m_to.height <= 0;
}

AreaScaler::Scratch AreaScaler::makeScratch() const
{
    Scratch scratch;
    if (empty()) {
        return scratch;
    }
    const std::size_t samples = std::size_t(m_from.width) * std::size_t(m_channels);
    const std::size_t lanes = std::size_t(bandRows) * std::size_t(m_channels);
    if (m_from.width != m_to.width) {
        if (m_from.height != m_to.height) {
            scratch.band.resize(samples * std::size_t(bandRows));
        }
        // Zeroed columns past the last let a footprint's unused taps read within the buffer.
        scratch.turned.assign(lanes * std::size_t(m_from.width + m_across.taps), 0);
        scratch.reduced.resize(lanes * std::size_t(m_to.width));
    }
    if (m_down.taps > mostNamedTaps) {
        scratch.sums.resize(samples);
    }
    return scratch;
}

// The input indices that output indices [first, last) cover, those clipped to the axis.
AreaScaler::Span AreaScaler::footprint(const Axis &axis, int first, int last)
{
    const int size = int(axis.first.size());
    first = std::clamp(first, 0, size);
    last = std::clamp(last, first, size);
    if (first >= last) {
        return {};
    }
    const auto end = std::size_t(last - 1);
    return {axis.first[std::size_t(first)], axis.first[end] + axis.count[end]};
}

AreaScaler::RowSpan AreaScaler::sourceRows(int firstRow, int lastRow) const
{
    return footprint(m_down, firstRow, lastRow);
}

AreaScaler::ColumnSpan AreaScaler::sourceColumns(int firstColumn, int lastColumn) const
{
    return footprint(m_across, firstColumn, lastColumn);
}

void AreaScaler::weighRowDown(const std::uint8_t *source, int sourceStride, int row, std::uint8_t *output,
                              ColumnSpan read, Scratch &scratch) const
{
    const auto at = std::size_t(row);
    const std::ptrdiff_t offset = std::ptrdiff_t(read.first) * m_channels;
    const auto samples = std::size_t(read.last - read.first) * std::size_t(m_channels);
    const std::uint8_t *lines = source + std::ptrdiff_t(m_down.first[at]) * sourceStride + offset;
    const std::uint16_t *weights = m_down.weights.data() + at * std::size_t(m_down.taps);
    weighLinesDown(lines, sourceStride, weights, m_down.count[at], output + offset, samples,
                   scratch.sums.data() + offset);
}

// Up to bandRows rows, turned on their side so that the reduction across runs down columns of all
// the rows at once, then turned back. Each column keeps its place in the turned buffers, so that
// a footprint finds its columns where a scale of the whole width would.
void AreaScaler::reduceBandAcross(const std::uint8_t *band, int bandStride, int rows, std::uint8_t *output,
                                  int outputStride, ColumnSpan columns, Scratch &scratch) const
{
    const int lanes = bandRows * m_channels;
    const ColumnSpan read = footprint(m_across, columns.first, columns.last);
    turn(m_channels, band + std::ptrdiff_t(read.first) * m_channels, bandStride,
         scratch.turned.data() + std::ptrdiff_t(read.first) * lanes, lanes, read.last - read.first, rows);
    const std::span<const int> firsts =
        std::span(m_across.first).subspan(std::size_t(columns.first), std::size_t(columns.last - columns.first));
    const std::uint16_t *weights = m_across.weights.data() + std::ptrdiff_t(columns.first) * m_across.taps;
    std::uint8_t *reduced = scratch.reduced.data() + std::ptrdiff_t(columns.first) * lanes;
    if (m_channels == 1) {
        reduceAcross<bandRows>(scratch.turned.data(), firsts, weights, m_across.taps, reduced);
    } else {
        reduceAcross<bandRows * 4>(scratch.turned.data(), firsts, weights, m_across.taps, reduced);
    }
    turn(m_channels, reduced, lanes, output + std::ptrdiff_t(columns.first) * m_channels, outputStride, rows,
         columns.last - columns.first);
}

void AreaScaler::scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride,
                           int firstRow, int lastRow, ColumnSpan columns, Scratch &scratch) const
{
    firstRow = std::clamp(firstRow, 0, m_to.height);
    lastRow = std::clamp(lastRow, firstRow, m_to.height);
    columns.first = std::clamp(columns.first, 0, m_to.width);
    columns.last = std::clamp(columns.last, columns.first, m_to.width);
    if (firstRow >= lastRow || columns.first >= columns.last || empty()) {
        return;
    }
    const ColumnSpan read = m_from.width == m_to.width ? columns : footprint(m_across, columns.first, columns.last);
    const int samples = m_from.width * m_channels;
    for (int band = firstRow; band < lastRow; band += bandRows) {
        const int rows = std::min(bandRows, lastRow - band);
        std::uint8_t *into = output + std::ptrdiff_t(band - firstRow) * outputStride;
        if (m_from.width == m_to.width) {
            for (int row = 0; row < rows; ++row) {
                weighRowDown(source, sourceStride, band + row, into + std::ptrdiff_t(row) * outputStride, read,
                             scratch);
            }
        } else if (m_from.height == m_to.height) {
            reduceBandAcross(source + std::ptrdiff_t(band) * sourceStride, sourceStride, rows, into, outputStride,
                             columns, scratch);
        } else {
            for (int row = 0; row < rows; ++row) {
                weighRowDown(source, sourceStride, band + row, scratch.band.data() + std::ptrdiff_t(row) * samples,
                             read, scratch);
            }
            reduceBandAcross(scratch.band.data(), samples, rows, into, outputStride, columns, scratch);
        }
    }
}

} // namespace tarnwick
