// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/AreaScaler.h"
#include "Tarnwick/capture/BgraImageView.h"
#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/YuvPlanes.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

// A frame's full-range 4:2:0 planes, each line packed.
struct YuvPlanes {
    FrameSize size;
    std::vector<std::uint8_t> y, u, v;

    explicit YuvPlanes(FrameSize size = {});
    [[nodiscard]] int lumaStride() const { return size.width; }
    [[nodiscard]] int chromaStride() const { return (size.width + 1) / 2; }
    [[nodiscard]] YuvPlanesView view() const;
};

// Turns screen images of one size into the 4:2:0 planes of the frame, every luma sample the exact
// area average of what it covers, by bands of output rows. Colour conversion is affine, so it
// commutes with averaging: each output row is first weighed down from the BGRA rows it covers,
// those few rows are converted by libyuv (full-range BT.601, chroma of each 2×2 block), and then
// luma and chroma are reduced across. This reads the image once and converts only output-height
// rows. A chroma sample is the area average of its 2×2 block of such pixels, so it comes out
// exact but where a pair of columns straddles a footprint's edge.
//
// The scaler is the plan alone and never changes: the buffers are the caller's Scratch, so that
// threads can fill different rows of one set of planes at once, each with its own.
class PlanesScaler {
public:
    PlanesScaler(FrameSize sourceSize, FrameSize outputSize);

    [[nodiscard]] FrameSize sourceSize() const { return m_sourceSize; }
    [[nodiscard]] FrameSize outputSize() const { return m_outputSize; }

    // One caller's buffers, made once for a scaler; scaling allocates nothing.
    class Scratch {
    private:
        friend class PlanesScaler;
        std::vector<std::uint8_t> bgra, y, chroma, scaledY, scaledChroma;
        int chromaRows = 0; // of each of U and V in chroma, one above the other
        AreaScaler::Scratch down, luma, chromaScratch;
    };
    [[nodiscard]] Scratch makeScratch() const;

    // Luma rows [firstRow, lastRow) of planes, and the chroma rows they make, from the source rows
    // sourceRows() names alone, as in a scale of the whole image. Both rows are even but for
    // lastRow at the bottom, so that no chroma row is shared with another range. Given columns of
    // the luma, those of the rows are made, and perhaps a few more each side, the rest of the rows
    // left as they were. False when the image has another size, the rows are not so, or planes
    // are not of the output size.
    [[nodiscard]] bool scaleRows(const BgraImageView &image, int firstRow, int lastRow, YuvPlanes &planes,
                                 Scratch &scratch) const
    {
        return scaleRows(image, firstRow, lastRow, {0, m_outputSize.width}, planes, scratch);
    }
    [[nodiscard]] bool scaleRows(const BgraImageView &image, int firstRow, int lastRow, AreaScaler::ColumnSpan columns,
                                 YuvPlanes &planes, Scratch &scratch) const;
    // The image rows that output rows [firstRow, lastRow) are made from: [first, last).
    [[nodiscard]] AreaScaler::RowSpan sourceRows(int firstRow, int lastRow) const;
    // The luma columns of the frame that image columns [firstColumn, lastColumn) go into, or
    // a few more.
    [[nodiscard]] AreaScaler::ColumnSpan columnsReading(int firstColumn, int lastColumn) const;
    // The output rows made in one go: ranges of whole such bands from their first row cost least.
    [[nodiscard]] int rowsAtOnce() const;

private:
    // Under libyuv's 3/4 box, the output rows of a band widened to its groups, and the image rows
    // converted for them: [first, last) each.
    struct QuarterSpan {
        int lumaFirst = 0, lumaLast = 0;
        int chromaFirst = 0, chromaLast = 0;
        int sourceFirst = 0, sourceLast = 0;
    };

    // Output luma columns, and the image columns converted for them: [first, last) each.
    struct ColumnPlan {
        AreaScaler::ColumnSpan luma, chroma, source;
    };

    [[nodiscard]] QuarterSpan quarterSpan(int firstRow, int lastRow) const;
    [[nodiscard]] ColumnPlan columnPlan(AreaScaler::ColumnSpan columns) const;
    [[nodiscard]] bool areaBand(const BgraImageView &image, int firstRow, int lastRow, const ColumnPlan &columns,
                                YuvPlanes &planes, Scratch &scratch) const;
    [[nodiscard]] bool threeQuartersBand(const BgraImageView &image, int firstRow, int lastRow,
                                         const ColumnPlan &columns, YuvPlanes &planes, Scratch &scratch) const;

    FrameSize m_sourceSize;
    FrameSize m_outputSize;
    // Where image and frame are exactly 4:3 on both sides, planes as well (1920×1080 to 1440×810),
    // the whole image is converted and its planes are scaled by libyuv's 3/4 box, whose weights
    // are the exact area ones: cheaper there than weighing the BGRA rows down.
    bool m_threeQuarters;
    AreaScaler m_down;   // BGRA rows, down only
    AreaScaler m_luma;   // a band of luma rows, across only
    AreaScaler m_chroma; // a band of chroma rows, across only
};

} // namespace tarnwick
