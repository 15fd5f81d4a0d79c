// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/StripRows.h"
#include "Tarnwick/capture/YuvPlanes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarnwick {

// Compresses rows of 16-pixel MCUs of 4:2:0 planes of one frame size into the entropy-coded
// segments of a baseline JPEG with a restart marker after every MCU row: quality 62, full-range
// YCbCr (JFIF), standard Huffman tables. A restart resets the DC predictors, so a row's segment
// depends on that row of the planes alone and is the same whichever rows it was compressed with;
// JpegFrameAssembler joins such segments into one frame. Used by one thread at a time; once the
// largest strip has been compressed, its buffers are reused and only the library's own per-image
// state is allocated.
class JpegSegmentEncoder {
public:
    explicit JpegSegmentEncoder(FrameSize frameSize);
    ~JpegSegmentEncoder();

    JpegSegmentEncoder(const JpegSegmentEncoder &) = delete;
    JpegSegmentEncoder &operator=(const JpegSegmentEncoder &) = delete;

    [[nodiscard]] static int mcuRows(FrameSize frameSize) { return (frameSize.height + 15) / 16; }

    [[nodiscard]] FrameSize frameSize() const { return m_frameSize; }

    // Everything from the start of the file to the end of the scan header, for a frame of the
    // full size; empty when the compressor fails.
    [[nodiscard]] QByteArray frameHeader();

    // Compresses MCU rows [firstRow, lastRow) of planes of the frame size, each made by
    // makeRows (for strip) just before, when there is one. False, with no segments, for planes
    // of another size, rows outside the frame, rows makeRows could not make or a compressor
    // failure.
    [[nodiscard]] bool encode(const YuvPlanesView &planes, int firstRow, int lastRow, const RowMaker &makeRows = {},
                              int strip = 0);

    // One row's segment from the last successful encode(), without markers; valid until the
    // next call.
    [[nodiscard]] std::span<const std::uint8_t> segment(int row) const;

private:
    struct Compressor;
    struct Component {
        int width = 0;       // of the plane
        int paddedWidth = 0; // to whole blocks, as the compressor reads the rows
        int height = 0;
        int rowsPerMcu = 0;
        std::vector<std::uint8_t> padded; // one MCU row's rows, widened by their last sample
        std::vector<std::uint8_t *> rows;
    };

    void pointRows(const YuvPlanesView &planes, int mcuRow);
    [[nodiscard]] bool compress(const YuvPlanesView *planes, int firstRow, int lastRow, const RowMaker &makeRows,
                                int strip);
    [[nodiscard]] bool split(int firstRow, int lastRow);

    FrameSize m_frameSize;
    std::unique_ptr<Compressor> m_compressor;
    Component m_components[3];
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Span> m_segments; // by row of the frame
    int m_firstRow = 0;
    int m_lastRow = 0;
};

} // namespace tarnwick
