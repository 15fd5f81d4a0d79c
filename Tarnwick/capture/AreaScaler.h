// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

// Shrinks 8-bit images of one size to another so that every output sample is the average of the
// source area it covers, partly covered pixels counted by the share covered, at any ratio: each
// output row is the weighted sum of the source rows it covers, then each sample the weighted sum
// of the columns it covers, with 8-bit weights worked out once for the pair of sizes. A side that
// keeps its size is copied, not weighed.
//
// Samples are interleaved channels of equal weight: 1 for a plane, 4 for BGRA pixels. The scaler
// is the plan alone and never changes: the buffers are the caller's Scratch, so that threads can
// scale different rows of one image at once, each with its own.
class AreaScaler {
public:
    // channels is 1 or 4.
    AreaScaler(FrameSize from, FrameSize to, int channels);

    [[nodiscard]] FrameSize sourceSize() const { return m_from; }
    [[nodiscard]] FrameSize outputSize() const { return m_to; }

    // One caller's buffers, made once for a scaler; scaling allocates nothing.
    class Scratch {
    private:
        friend class AreaScaler;
        std::vector<std::uint8_t> band, turned, reduced;
        std::vector<std::uint16_t> sums; // rows weighted down from many lines
    };
    [[nodiscard]] Scratch makeScratch() const;

    // Rows or columns [first, last).
    struct Span {
        int first = 0;
        int last = 0;
    };
    using RowSpan = Span;
    using ColumnSpan = Span;

    // Output rows [firstRow, lastRow) into output, which holds row firstRow first, reading only
    // the source rows sourceRows() names; the rows come out the same as in a scale of the whole
    // image. source is the whole image. Strides are in bytes. Given columns, only those columns
    // of the rows are made, from the source columns sourceColumns() names alone, and the others
    // of output are left as they were.
    void scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int firstRow,
                   int lastRow, Scratch &scratch) const
    {
        scaleRows(source, sourceStride, output, outputStride, firstRow, lastRow, {0, m_to.width}, scratch);
    }
    void scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int firstRow,
                   int lastRow, ColumnSpan columns, Scratch &scratch) const;
    void scale(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride,
               Scratch &scratch) const
    {
        scaleRows(source, sourceStride, output, outputStride, 0, m_to.height, scratch);
    }

    // The source rows that output rows [firstRow, lastRow) are made from.
    [[nodiscard]] RowSpan sourceRows(int firstRow, int lastRow) const;
    // The source columns that output columns [firstColumn, lastColumn) are made from.
    [[nodiscard]] ColumnSpan sourceColumns(int firstColumn, int lastColumn) const;

private:
    // One axis: for each output index the first input index it covers, how many it covers, and
    // their weights in 1/256, summing to 256, padded with 0 to taps, the most any index covers.
    struct Axis {
        int taps = 0;
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::uint16_t> weights;
    };

    static Axis makeAxis(int from, int to);
    [[nodiscard]] static Span footprint(const Axis &axis, int first, int last);
    [[nodiscard]] bool empty() const;
    // Both source and output hold column 0 first; only the columns of read are weighed.
    void weighRowDown(const std::uint8_t *source, int sourceStride, int row, std::uint8_t *output, ColumnSpan read,
                      Scratch &scratch) const;
    void reduceBandAcross(const std::uint8_t *band, int bandStride, int rows, std::uint8_t *output, int outputStride,
                          ColumnSpan columns, Scratch &scratch) const;

    FrameSize m_from;
    FrameSize m_to;
    int m_channels;
    Axis m_across;
    Axis m_down;
};

} // namespace tarnwick
