#include "Tarnwick/capture/FrameEncoder.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>

namespace tarnwick {

namespace {

constexpr int jpegQuality = 62;

std::size_t area(int width, int height)
{
    return std::size_t(width) * std::size_t(height);
}

} // namespace

FrameEncoder::Planes::Planes(FrameSize size)
    : size(size), y(area(size.width, size.height)), u(area((size.width + 1) / 2, (size.height + 1) / 2)), v(u.size())
{
}

// Measured with bench_capture: converting the whole image first wins while the frame keeps at
// least half the pixels (1920×1080 to 1440×810: 14 ms against 18); below that the smaller image
// is cheaper to convert than the box filter over three planes is to run (2560×1440: 21 against
// 22, 3024×1964: 26 against 39).
FrameEncoder::Route FrameEncoder::fasterRoute(FrameSize sourceSize)
{
    return fasterRoute(sourceSize, outputFrameSize(sourceSize.width, sourceSize.height));
}

FrameEncoder::Route FrameEncoder::fasterRoute(FrameSize sourceSize, FrameSize outputSize)
{
    const std::size_t pixels = area(sourceSize.width, sourceSize.height);
    if (pixels == 0) {
        return Route::convertThenScale;
    }
    const double kept = double(area(outputSize.width, outputSize.height)) / double(pixels);
    return kept >= 0.5 ? Route::convertThenScale : Route::scaleThenConvert;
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
    : m_sourceSize(sourceSize), m_outputSize(outputSize), m_route(route), m_maximumFrameBytes(maximumFrameBytes),
      m_compressor(tjInitCompress()), m_outputPlanes(m_outputSize)
{
    const bool scales = m_outputSize != m_sourceSize;
    if (scales && m_route == Route::convertThenScale) {
        m_fullPlanes = Planes(m_sourceSize);
    } else if (scales) {
        m_scaledBgra.resize(area(m_outputSize.width, m_outputSize.height) * 4);
    }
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

bool FrameEncoder::toPlanes(const BgraImageView &image)
{
    if (image.pixels == nullptr || FrameSize{image.width, image.height} != m_sourceSize ||
        image.bytesPerLine < qsizetype(image.width) * 4 || image.bytesPerLine > std::numeric_limits<int>::max()) {
        return false;
    }
    const int bytesPerLine = int(image.bytesPerLine);
    if (m_outputSize == m_sourceSize) {
        return convert(image.pixels, bytesPerLine, m_outputPlanes);
    }
    if (m_route == Route::convertThenScale) {
        return convert(image.pixels, bytesPerLine, m_fullPlanes) && scale(m_fullPlanes, m_outputPlanes);
    }
    return scale(image, m_scaledBgra) && convert(m_scaledBgra.data(), m_outputSize.width * 4, m_outputPlanes);
}

// Full-range BT.601, the colour a JFIF JPEG means.
bool FrameEncoder::convert(const std::uint8_t *pixels, int bytesPerLine, Planes &planes) const
{
    return libyuv::ARGBToJ420(pixels, bytesPerLine, planes.y.data(), planes.lumaStride(), planes.u.data(),
                              planes.chromaStride(), planes.v.data(), planes.chromaStride(), planes.size.width,
                              planes.size.height) == 0;
}

bool FrameEncoder::scale(const Planes &from, Planes &to) const
{
    return libyuv::I420Scale(from.y.data(), from.lumaStride(), from.u.data(), from.chromaStride(), from.v.data(),
                             from.chromaStride(), from.size.width, from.size.height, to.y.data(), to.lumaStride(),
                             to.u.data(), to.chromaStride(), to.v.data(), to.chromaStride(), to.size.width,
                             to.size.height, libyuv::kFilterBox) == 0;
}

bool FrameEncoder::scale(const BgraImageView &image, std::vector<std::uint8_t> &to) const
{
    return libyuv::ARGBScale(image.pixels, int(image.bytesPerLine), image.width, image.height, to.data(),
                             m_outputSize.width * 4, m_outputSize.width, m_outputSize.height, libyuv::kFilterBox) == 0;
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
