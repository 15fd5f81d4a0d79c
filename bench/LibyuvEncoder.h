// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick::bench {

// The encoder as it was before the area average, for comparison: libyuv's kFilterBox, which is
// bilinear below 2× (but for its exact 3/4 and 1/2 boxes); the planes scaled while the frame keeps
// at least half the pixels, else the image scaled and then converted; full-range 4:2:0, quality 62.
class LibyuvEncoder {
public:
    explicit LibyuvEncoder(FrameSize sourceSize);
    ~LibyuvEncoder();
    LibyuvEncoder(const LibyuvEncoder &) = delete;
    LibyuvEncoder &operator=(const LibyuvEncoder &) = delete;

    [[nodiscard]] bool toPlanes(const BgraImageView &image);
    [[nodiscard]] std::optional<QByteArray> compressPlanes();
    [[nodiscard]] std::optional<QByteArray> encode(const BgraImageView &image)
    {
        return toPlanes(image) ? compressPlanes() : std::nullopt;
    }

private:
    struct Planes {
        FrameSize size;
        std::vector<std::uint8_t> y, u, v;
        explicit Planes(FrameSize size);
        [[nodiscard]] int chromaStride() const { return (size.width + 1) / 2; }
    };

    FrameSize m_sourceSize;
    FrameSize m_outputSize;
    bool m_planesFirst;
    Planes m_fullPlanes;
    std::vector<std::uint8_t> m_scaledBgra;
    Planes m_outputPlanes;
    void *m_compressor;
    unsigned long m_jpegCapacity;
    std::uint8_t *m_jpeg;
};

} // namespace tarnwick::bench
