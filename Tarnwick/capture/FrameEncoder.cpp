// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameEncoder.h"

#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

namespace tarnwick {

namespace {

constexpr int jpegQuality = 62;

std::size_t area(int width, int height)
{
    return std::size_t(width) * std::size_t(height);
}

FrameSize chromaSize(FrameSize size)
{
    return {(size.width + 1) / 2, (size.height + 1) / 2};
}

} // namespace

FrameEncoder::Planes::Planes(FrameSize size)
    : size(size), y(area(size.width, size.height)), u(area(chromaSize(size).width, chromaSize(size).height)),
      v(u.size())
{
}

// Measured with bench_capture: where the image cannot be halved on its way to the frame the two
// routes are one; where it can, halving the BGRA image first costs less than converting all of
// it (CPU for scaling and conversion, 3840×2160: 7.6 ms against 10.0; 5120×2880: 16.8 against
// 20.7).
FrameEncoder::Route FrameEncoder::fasterRoute(FrameSize sourceSize)
{
    return fasterRoute(sourceSize, outputFrameSize(sourceSize.width, sourceSize.height));
}

FrameEncoder::Route FrameEncoder::fasterRoute(FrameSize sourceSize, FrameSize outputSize)
{
    return AreaScaler::halvedSize(sourceSize, outputSize) == sourceSize ? Route::convertThenScale
                                                                        : Route::scaleThenConvert;
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, qsizetype maximumFrameBytes)
    : FrameEncoder(sourceSize, fasterRoute(sourceSize), maximumFrameBytes)
{
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, Route route, qsizetype maximumFrameBytes)
    : FrameEncoder(sourceSize, outputFrameSize(sourceSize.width, sourceSize.height), route, maximumFrameBytes)
{
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, FrameSize outputSize, qsizetype maximumFrameBytes)
    : FrameEncoder(sourceSize, outputSize, fasterRoute(sourceSize, outputSize), maximumFrameBytes)
{
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, FrameSize outputSize, Route route, qsizetype maximumFrameBytes)
    : m_sourceSize(sourceSize), m_outputSize(outputSize),
      m_planesSize(route == Route::scaleThenConvert ? AreaScaler::halvedSize(sourceSize, outputSize) : sourceSize),
      m_maximumFrameBytes(maximumFrameBytes), m_compressor(tjInitCompress()),
      m_halvedBgra(m_planesSize != m_sourceSize ? area(m_planesSize.width, m_planesSize.height) * 4 : 0),
      m_bgraScaler(m_sourceSize, m_planesSize, 4),
      m_fullPlanes(m_planesSize != m_outputSize ? m_planesSize : FrameSize{}),
      m_lumaScaler(m_planesSize, m_outputSize, 1),
      m_chromaScaler(chromaSize(m_planesSize), chromaSize(m_outputSize), 1), m_outputPlanes(m_outputSize)
{
    // Room for the largest JPEG the compressor can make, so it never reallocates.
    m_jpegCapacity = tjBufSize(m_outputSize.width, m_outputSize.height, TJSAMP_420);
    m_jpeg = tjAlloc(int(m_jpegCapacity));
}

FrameEncoder::~FrameEncoder()
{
    tjFree(m_jpeg);
    if (m_compressor != nullptr) {
        tjDestroy(m_compressor);
    }
}

std::optional<QByteArray> FrameEncoder::encode(const BgraImageView &image)
{
    if (!toPlanes(image)) {
        return std::nullopt;
    }
    return compressPlanes();
}

// Every row is encoded again for now; the damage only promises that the others are unchanged.
std::optional<QByteArray> FrameEncoder::encode(const BgraImageView &image, const ImageDamage & /*damage*/)
{
    return encode(image);
}

bool FrameEncoder::toPlanes(const BgraImageView &image)
{
    if (image.pixels == nullptr || FrameSize{image.width, image.height} != m_sourceSize ||
        image.bytesPerLine < qsizetype(image.width) * 4 || image.bytesPerLine > std::numeric_limits<int>::max()) {
        return false;
    }
    const std::uint8_t *pixels = image.pixels;
    int bytesPerLine = int(image.bytesPerLine);
    if (m_planesSize != m_sourceSize) {
        m_bgraScaler.scale(pixels, bytesPerLine, m_halvedBgra.data(), m_planesSize.width * 4);
        pixels = m_halvedBgra.data();
        bytesPerLine = m_planesSize.width * 4;
    }
    if (m_planesSize == m_outputSize) {
        return convert(pixels, bytesPerLine, m_outputPlanes);
    }
    if (!convert(pixels, bytesPerLine, m_fullPlanes)) {
        return false;
    }
    scale(m_fullPlanes, m_outputPlanes);
    return true;
}

// Full-range BT.601, the colour a JFIF JPEG means.
bool FrameEncoder::convert(const std::uint8_t *pixels, int bytesPerLine, Planes &planes) const
{
    return libyuv::ARGBToJ420(pixels, bytesPerLine, planes.y.data(), planes.lumaStride(), planes.u.data(),
                              planes.chromaStride(), planes.v.data(), planes.chromaStride(), planes.size.width,
                              planes.size.height) == 0;
}

void FrameEncoder::scale(const Planes &from, Planes &to)
{
    m_lumaScaler.scale(from.y.data(), from.lumaStride(), to.y.data(), to.lumaStride());
    m_chromaScaler.scale(from.u.data(), from.chromaStride(), to.u.data(), to.chromaStride());
    m_chromaScaler.scale(from.v.data(), from.chromaStride(), to.v.data(), to.chromaStride());
}

std::optional<QByteArray> FrameEncoder::compressPlanes()
{
    if (m_compressor == nullptr || m_jpeg == nullptr) {
        return std::nullopt;
    }
    const unsigned char *planes[] = {m_outputPlanes.y.data(), m_outputPlanes.u.data(), m_outputPlanes.v.data()};
    const int strides[] = {m_outputPlanes.lumaStride(), m_outputPlanes.chromaStride(), m_outputPlanes.chromaStride()};
    unsigned long size = m_jpegCapacity;
    if (tjCompressFromYUVPlanes(m_compressor, planes, m_outputSize.width, strides, m_outputSize.height, TJSAMP_420,
                                &m_jpeg, &size, jpegQuality, TJFLAG_NOREALLOC) != 0) {
        return std::nullopt;
    }
    if (size > static_cast<unsigned long>(m_maximumFrameBytes)) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char *>(m_jpeg), qsizetype(size));
}

} // namespace tarnwick
