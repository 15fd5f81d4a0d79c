// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/LibyuvEncoder.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>

namespace tarnwick::bench {

namespace {

std::size_t area(FrameSize size)
{
    return std::size_t(size.width) * std::size_t(size.height);
}

} // namespace

LibyuvEncoder::Planes::Planes(FrameSize size)
    : size(size), y(area(size)), u(area({(size.width + 1) / 2, (size.height + 1) / 2})), v(u.size())
{
}

LibyuvEncoder::LibyuvEncoder(FrameSize sourceSize)
    : m_sourceSize(sourceSize), m_outputSize(outputFrameSize(sourceSize.width, sourceSize.height)),
      m_planesFirst(2 * area(m_outputSize) >= area(sourceSize)), m_fullPlanes(m_planesFirst ? sourceSize : FrameSize{}),
      m_scaledBgra(m_planesFirst ? 0 : area(m_outputSize) * 4), m_outputPlanes(m_outputSize),
      m_compressor(tjInitCompress()), m_jpegCapacity(tjBufSize(m_outputSize.width, m_outputSize.height, TJSAMP_420)),
      m_jpeg(tjAlloc(int(m_jpegCapacity)))
{
}

LibyuvEncoder::~LibyuvEncoder()
{
    tjFree(m_jpeg);
    tjDestroy(m_compressor);
}

bool LibyuvEncoder::toPlanes(const BgraImageView &image)
{
    if (FrameSize{image.width, image.height} != m_sourceSize) {
        return false;
    }
    Planes &out = m_outputPlanes;
    const int stride = int(image.bytesPerLine);
    if (m_planesFirst) {
        Planes &full = m_fullPlanes;
        return libyuv::ARGBToJ420(image.pixels, stride, full.y.data(), full.size.width, full.u.data(),
                                  full.chromaStride(), full.v.data(), full.chromaStride(), full.size.width,
                                  full.size.height) == 0 &&
               libyuv::I420Scale(full.y.data(), full.size.width, full.u.data(), full.chromaStride(), full.v.data(),
                                 full.chromaStride(), full.size.width, full.size.height, out.y.data(), out.size.width,
                                 out.u.data(), out.chromaStride(), out.v.data(), out.chromaStride(), out.size.width,
                                 out.size.height, libyuv::kFilterBox) == 0;
    }
    return libyuv::ARGBScale(image.pixels, stride, image.width, image.height, m_scaledBgra.data(), out.size.width * 4,
                             out.size.width, out.size.height, libyuv::kFilterBox) == 0 &&
           libyuv::ARGBToJ420(m_scaledBgra.data(), out.size.width * 4, out.y.data(), out.size.width, out.u.data(),
                              out.chromaStride(), out.v.data(), out.chromaStride(), out.size.width,
                              out.size.height) == 0;
}

std::optional<QByteArray> LibyuvEncoder::compressPlanes()
{
    const unsigned char *planes[] = {m_outputPlanes.y.data(), m_outputPlanes.u.data(), m_outputPlanes.v.data()};
    const int strides[] = {m_outputSize.width, m_outputPlanes.chromaStride(), m_outputPlanes.chromaStride()};
    unsigned long size = m_jpegCapacity;
    if (tjCompressFromYUVPlanes(m_compressor, planes, m_outputSize.width, strides, m_outputSize.height, TJSAMP_420,
                                &m_jpeg, &size, 62, TJFLAG_NOREALLOC) != 0) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char *>(m_jpeg), qsizetype(size));
}

} // namespace tarnwick::bench
