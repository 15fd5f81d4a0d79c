// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/BgraImageView.h"
#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/ImageDamage.h"
#include "Tarnwick/capture/PlanesScaler.h"
#include "Tarnwick/capture/YuvPlanes.h"
#include "Tarnwick/protocol/Packet.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace tarnwick {

// Turns screen images of one size into JPEG frames of outputFrameSize(): scaled by area
// averaging (PlanesScaler), full-range 4:2:0 colour, quality 62, baseline. One compressor and one
// set of buffers serve every frame, so steady capture allocates nothing but the frames it hands out.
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

    // The JPEG for one image of the source size; none when the image has another size, the
    // compressor fails or the JPEG is larger than maximumFrameBytes. Such frames are skipped.
    // The same as toPlanes() then compressPlanes().
    [[nodiscard]] std::optional<QByteArray> encode(const BgraImageView &image);
    // The same, for an image that differs from the last one encoded only where damage says.
    [[nodiscard]] std::optional<QByteArray> encode(const BgraImageView &image, const ImageDamage &damage);

    // The two halves of encode(), apart so that each can be timed: the image scaled and
    // converted into the output planes, then those planes compressed.
    [[nodiscard]] bool toPlanes(const BgraImageView &image);
    [[nodiscard]] std::optional<QByteArray> compressPlanes();

    // Output rows [firstRow, lastRow) of the planes alone, as toPlanes() makes them, from the
    // source rows they cover: firstRow a multiple of blockRows, lastRow too or the frame's height.
    // False, the planes unchanged, for other rows or an image of another size.
    [[nodiscard]] bool toPlanes(const BgraImageView &image, int firstRow, int lastRow);
    [[nodiscard]] YuvPlanesView planes() const { return m_planes.view(); }

private:
    FrameSize m_sourceSize;
    FrameSize m_outputSize;
    qsizetype m_maximumFrameBytes;
    void *m_compressor;
    PlanesScaler m_scaler;
    PlanesScaler::Scratch m_scratch;
    YuvPlanes m_planes;
    std::uint8_t *m_jpeg = nullptr;
    unsigned long m_jpegCapacity = 0;
};

} // namespace tarnwick
