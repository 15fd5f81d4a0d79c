// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/AreaScaler.h"
#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/ImageDamage.h"
#include "Tarnwick/protocol/Packet.h"

#include <QByteArray>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tarnwick {

// Pixels as the X server and libyuv lay them out: four bytes per pixel, blue first.
struct BgraImageView {
    const std::uint8_t *pixels = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

// Turns screen images of one size into JPEG frames of outputFrameSize(): scaled by area
// averaging (AreaScaler), full-range 4:2:0 colour, quality 62, baseline. One compressor and one
// set of buffers serve every frame, so steady capture allocates nothing but the frames it hands out.
class FrameEncoder {
public:
    // The two ways to get from a screen image to the small 4:2:0 planes the compressor takes.
    // Which is faster depends on the sizes; fasterRoute() knows from measurement.
    enum class Route {
        convertThenScale, // full-size planes, then each plane scaled
        scaleThenConvert, // the image halved while it stays twice the output, converted, then the planes scaled
    };

    explicit FrameEncoder(FrameSize sourceSize, qsizetype maximumFrameBytes = maximumPayloadLength);
    FrameEncoder(FrameSize sourceSize, Route route, qsizetype maximumFrameBytes = maximumPayloadLength);
    // For images whose pixels are not the display's points (a Wayland output scaled by 2, say):
    // the frame has the size outputFrameSize() gives for the display, whatever the image's.
    FrameEncoder(FrameSize sourceSize, FrameSize outputSize, qsizetype maximumFrameBytes = maximumPayloadLength);
    ~FrameEncoder();

    FrameEncoder(const FrameEncoder &) = delete;
    FrameEncoder &operator=(const FrameEncoder &) = delete;

    [[nodiscard]] static Route fasterRoute(FrameSize sourceSize);
    [[nodiscard]] static Route fasterRoute(FrameSize sourceSize, FrameSize outputSize);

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

private:
    FrameEncoder(FrameSize sourceSize, FrameSize outputSize, Route route, qsizetype maximumFrameBytes);

    struct Planes {
        FrameSize size;
        std::vector<std::uint8_t> y, u, v;

        explicit Planes(FrameSize size = {});
        [[nodiscard]] int lumaStride() const { return size.width; }
        [[nodiscard]] int chromaStride() const { return (size.width + 1) / 2; }
    };

    [[nodiscard]] bool convert(const std::uint8_t *pixels, int bytesPerLine, Planes &planes) const;
    void scale(const Planes &from, Planes &to);

    FrameSize m_sourceSize;
    FrameSize m_outputSize;
    FrameSize m_planesSize; // what is converted: the image, or the image halved
    qsizetype m_maximumFrameBytes;
    void *m_compressor;
    std::vector<std::uint8_t> m_halvedBgra; // scaleThenConvert, when the image can be halved
    AreaScaler m_bgraScaler;                // the same
    Planes m_fullPlanes;                    // when the planes are scaled
    AreaScaler m_lumaScaler;
    AreaScaler m_chromaScaler;
    Planes m_outputPlanes;
    std::uint8_t *m_jpeg = nullptr;
    unsigned long m_jpegCapacity = 0;
};

} // namespace tarnwick
