// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tarnwick {

// Shrinks 8-bit images of one size to another so that every output sample is the average of the
// source area it covers, partly covered pixels counted by the share covered. Fast enough for
// every frame: while both sides are even and at least twice the output's, the image is halved by
// libyuv's exact 2×2 box; what is left, less than 2×, is one area step, libyuv's exact 3/4 box
// where the sizes are exactly that, otherwise our own with 8-bit weights worked out once for the
// pair of sizes. Above 2× a partly covered pixel of the halved image thus counts for all four of
// its source pixels, which spreads the footprint's edge by at most one source pixel.
//
// Samples are interleaved channels of equal weight: 1 for a plane, 4 for BGRA pixels. Buffers are
// made once, so scaling allocates nothing. One thread at a time: the buffers are the scaler's.
class AreaScaler {
public:
    // channels is 1 or 4.
    AreaScaler(FrameSize from, FrameSize to, int channels);

    [[nodiscard]] FrameSize sourceSize() const { return m_from; }
    [[nodiscard]] FrameSize outputSize() const { return m_to; }

    // The size the exact halvings take an image of size from on its way to size to.
    [[nodiscard]] static FrameSize halvedSize(FrameSize from, FrameSize to);

    // Output rows come in groups of this many (3 under libyuv's 3/4 step, else 1): a range of
    // rows is widened to whole groups.
    [[nodiscard]] int rowGroup() const { return m_step == Step::threeQuarters ? 3 : 1; }

    // Output rows [firstRow, lastRow), widened to whole groups, reading only the source rows
    // sourceRows() names; the rows come out the same as in a scale of the whole image. The
    // strides are in bytes.
    void scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int firstRow,
                   int lastRow);
    void scale(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride)
    {
        scaleRows(source, sourceStride, output, outputStride, 0, m_to.height);
    }

    // The source rows that output rows [firstRow, lastRow) are made from: [first, last).
    struct RowSpan {
        int first = 0;
        int last = 0;
    };
    [[nodiscard]] RowSpan sourceRows(int firstRow, int lastRow) const;

private:
    enum class Step {
        copy,          // the halved image is the output
        threeQuarters, // libyuv's 3/4 box, whose weights are the exact area ones
        area,          // our own
    };

    // One axis of the area step: for each output index the first input index it covers, how
    // many it covers, and their weights in 1/256, summing to 256, padded with 0 to taps, the
    // most any index covers.
    struct Axis {
        int taps = 0;
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::uint16_t> weights;
    };

    static Axis makeAxis(int from, int to);
    [[nodiscard]] RowSpan stepRows(int firstRow, int lastRow) const;
    [[nodiscard]] std::pair<int, int> widened(int firstRow, int lastRow) const;
    void halve(const std::uint8_t *source, int sourceStride, int level, int firstRow, int lastRow, std::uint8_t *output,
               int outputStride) const;
    void areaStep(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int firstRow,
                  int lastRow);

    FrameSize m_from;
    FrameSize m_to;
    int m_channels;
    int m_halvings = 0;
    FrameSize m_halved;                              // the size after the halvings, the area step's input
    std::vector<std::vector<std::uint8_t>> m_levels; // the halved images but the last, when it is the output
    Step m_step = Step::copy;
    Axis m_across;
    Axis m_down;
    // The area step works on bands of output rows: weighted down, turned on their side so that
    // the reduction across runs down columns of a band's rows at once, then turned back.
    std::vector<std::uint8_t> m_band;
    std::vector<std::uint8_t> m_turned;
    std::vector<std::uint8_t> m_reduced;
    std::vector<std::uint16_t> m_sums; // rows weighted down from more than four lines
};

} // namespace tarnwick
