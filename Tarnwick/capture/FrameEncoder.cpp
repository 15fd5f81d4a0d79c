// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameEncoder.h"

#include <turbojpeg.h>

namespace tarnwick {

namespace {

constexpr int jpegQuality = 62;

} // namespace

FrameEncoder::FrameEncoder(FrameSize sourceSize, qsizetype maximumFrameBytes)
    : FrameEncoder(sourceSize, outputFrameSize(sourceSize.width, sourceSize.height), maximumFrameBytes)
{
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, FrameSize outputSize, qsizetype maximumFrameBytes)
    : m_sourceSize(sourceSize), m_outputSize(outputSize), m_maximumFrameBytes(maximumFrameBytes),
      m_compressor(tjInitCompress()), m_scaler(sourceSize, outputSize), m_scratch(m_scaler.makeScratch()),
      m_planes(outputSize)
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
    return toPlanes(image, 0, m_outputSize.height);
}

bool FrameEncoder::toPlanes(const BgraImageView &image, int firstRow, int lastRow)
{
    if (firstRow % blockRows != 0 || (lastRow % blockRows != 0 && lastRow != m_outputSize.height)) {
        return false;
    }
    return m_scaler.scaleRows(image, firstRow, lastRow, m_planes, m_scratch);
}

std::optional<QByteArray> FrameEncoder::compressPlanes()
{
    if (m_compressor == nullptr || m_jpeg == nullptr) {
        return std::nullopt;
    }
    const unsigned char *planes[] = {m_planes.y.data(), m_planes.u.data(), m_planes.v.data()};
    const int strides[] = {m_planes.lumaStride(), m_planes.chromaStride(), m_planes.chromaStride()};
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
