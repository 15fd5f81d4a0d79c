// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/BgraImageView.h"
#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/ImageDamage.h"
#include "Tarnwick/capture/JpegStripEncoder.h"
#include "Tarnwick/capture/PlanesScaler.h"
#include "Tarnwick/capture/StripWorkers.h"
#include "Tarnwick/capture/YuvPlanes.h"
#include "Tarnwick/protocol/Packet.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

// Turns screen images of one size into JPEG frames of outputFrameSize(): scaled by area
// averaging (PlanesScaler), full-range 4:2:0 colour, quality 62, baseline, a restart marker after
// every row of blocks. A frame's rows are shared out in strips to a few threads, each scaling a
// band of rows just before it compresses them, so that a large screen takes little longer than a
// small one; and of an image that changed in a few places only the rows of blocks the change
// reaches are made again, the rest kept from the frame before. Buffers are made once, so steady
// capture allocates little but the frames it hands out. Used by one thread at a time.
class FrameEncoder {
public:
    explicit FrameEncoder(FrameSize sourceSize, qsizetype maximumFrameBytes = maximumPayloadLength);
    // For images whose pixels are not the display's points (a Wayland output scaled by 2, say):
    // the frame has the size outputFrameSize() gives for the display, whatever the image's.
    FrameEncoder(FrameSize sourceSize, FrameSize outputSize, qsizetype maximumFrameBytes = maximumPayloadLength);
    ~FrameEncoder();

    FrameEncoder(const FrameEncoder &) = delete;
    FrameEncoder &operator=(const FrameEncoder &) = delete;

    // A row of 4:2:0 JPEG blocks: the planes are filled in bands of whole such rows.
    static constexpr int blockRows = 16;

    [[nodiscard]] FrameSize outputSize() const { return m_outputSize; }
    // How many threads share a frame's work, the calling one included.
    [[nodiscard]] int strips() const { return int(m_scratches.size()); }

    // The JPEG for one image of the source size; none when the image has another size, the
    // compressor fails or the JPEG is larger than maximumFrameBytes. Such frames are skipped.
    [[nodiscard]] std::optional<QByteArray> encode(const BgraImageView &image);
    // The same, for an image that differs from the last one given only where damage says: the
    // rows of blocks it reaches, through the scaler's footprint, are compressed again, the others
    // kept, and of those rows only the columns the damage reaches are scaled again.
    [[nodiscard]] std::optional<QByteArray> encode(const BgraImageView &image, const ImageDamage &damage);

    // The steps of a whole encode apart, so that each can be timed: the image scaled and
    // converted into the output planes on the calling thread, then those planes compressed.
    [[nodiscard]] bool toPlanes(const BgraImageView &image);
    [[nodiscard]] std::optional<QByteArray> compressPlanes();

    // Output rows [firstRow, lastRow) of the planes alone, as toPlanes() makes them, from the
    // source rows they cover: firstRow a multiple of blockRows, lastRow too or the frame's height.
    // False, the planes unchanged, for other rows or an image of another size.
    [[nodiscard]] bool toPlanes(const BgraImageView &image, int firstRow, int lastRow);
    [[nodiscard]] YuvPlanesView planes() const { return m_planes.view(); }

    // The rows of blocks whose pixels source rows [first, last) reach.
    [[nodiscard]] McuRowRange blockRowsReading(int first, int last) const;

private:
    [[nodiscard]] bool acceptsImage(const BgraImageView &image) const;
    void collectChangedRows(const ImageDamage &damage);

    FrameSize m_sourceSize;
    FrameSize m_outputSize;
    PlanesScaler m_scaler;
    YuvPlanes m_planes;
    StripWorkers m_workers;
    std::vector<PlanesScaler::Scratch> m_scratches; // one per strip
    JpegStripEncoder m_compressor;
    // Whether the planes hold all of the last image given, so that damage can be trusted.
    bool m_planesHeld = false;
    std::vector<McuRowRange> m_changed;      // for the frame under way
    AreaScaler::ColumnSpan m_changedColumns; // of the frame's luma, in those rows
};

} // namespace tarnwick
