#include "Tarnwick/capture/AreaScaler.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

// Weights in 1/16384: a reduced row keeps 8 fraction bits (255 × 256 fits 16 bits), and a
// reduced sample times a vertical weight fits 32 bits, summed over a footprint too.
constexpr int weightBits = 14;
constexpr std::uint32_t weightOne = 1U << weightBits;
constexpr int reducedFractionBits = 8;
constexpr int horizontalShift = weightBits - reducedFractionBits;
constexpr int verticalShift = weightBits + reducedFractionBits;

} // namespace

// Output index o covers [o·from, (o+1)·from) and source index i covers [i·to, (i+1)·to), in
// units of 1/(from·to) of a source pixel, so every overlap is a whole number.
AreaScaler::Axis AreaScaler::makeAxis(int from, int to)
{
    Axis axis;
    axis.footprints.resize(std::size_t(std::max(to, 0)));
    for (int o = 0; o < to; ++o) {
        const std::int64_t start = std::int64_t(o) * from;
        const std::int64_t end = start + from;
        const int first = int(start / to);
        const int last = int((end + to - 1) / to);
        Footprint &footprint = axis.footprints[std::size_t(o)];
        footprint = {first, last - first, int(axis.weights.size())};
        std::uint32_t total = 0;
        std::size_t largest = axis.weights.size();
        for (int i = first; i < last; ++i) {
            const std::int64_t overlap = std::min<std::int64_t>((std::int64_t(i) + 1) * to, end) -
                                         std::max<std::int64_t>(std::int64_t(i) * to, start);
            const auto weight = std::uint16_t((overlap * weightOne + from / 2) / from);
            if (axis.weights.size() == largest || weight > axis.weights[largest]) {
                largest = axis.weights.size();
            }
            axis.weights.push_back(weight);
            total += weight;
        }
        // Rounding may leave the sum a little off one; the largest weight absorbs it.
        axis.weights[largest] = std::uint16_t(axis.weights[largest] + weightOne - total);
    }
    return axis;
}

AreaScaler::AreaScaler(FrameSize from, FrameSize to, int channels)
    : m_from(from), m_to(to), m_channels(channels), m_horizontal(makeAxis(from.width, to.width)),
      m_vertical(makeAxis(from.height, to.height)), m_reduced(std::size_t(std::max(to.width * channels, 0))),
      m_sums(m_reduced.size())
{
}

AreaScaler::RowSpan AreaScaler::sourceRows(int firstRow, int lastRow) const
{
    firstRow = std::clamp(firstRow, 0, m_to.height);
    lastRow = std::clamp(lastRow, firstRow, m_to.height);
    if (firstRow == lastRow) {
        return {};
    }
    const Footprint &first = m_vertical.footprints[std::size_t(firstRow)];
    const Footprint &last = m_vertical.footprints[std::size_t(lastRow - 1)];
    return {first.first, last.first + last.count};
}

void AreaScaler::reduceRow(const std::uint8_t *source, std::uint16_t *reduced) const
{
    const int channels = m_channels;
    const std::uint16_t *weights = m_horizontal.weights.data();
    for (int o = 0; o < m_to.width; ++o) {
        const Footprint &footprint = m_horizontal.footprints[std::size_t(o)];
        const std::uint8_t *pixel = source + std::ptrdiff_t(footprint.first) * channels;
        const std::uint16_t *weight = weights + footprint.weights;
        for (int c = 0; c < channels; ++c) {
            std::uint32_t sum = 0;
            for (int k = 0; k < footprint.count; ++k) {
                sum += std::uint32_t(weight[k]) * pixel[k * channels + c];
            }
            reduced[o * channels + c] = std::uint16_t((sum + (1U << (horizontalShift - 1))) >> horizontalShift);
        }
    }
}

void AreaScaler::scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride,
                           int firstRow, int lastRow)
{
    firstRow = std::clamp(firstRow, 0, m_to.height);
    lastRow = std::clamp(lastRow, firstRow, m_to.height);
    const std::size_t samples = m_reduced.size();
    if (m_from == m_to) {
        for (int row = firstRow; row < lastRow; ++row) {
            std::memcpy(output + std::ptrdiff_t(row) * outputStride, source + std::ptrdiff_t(row) * sourceStride,
                        samples);
        }
        return;
    }
    // Neighbouring output rows share at most the source row on their border (when shrinking), so
    // the last row reduced is kept and reduced again only when another is needed.
    int reducedRow = -1;
    for (int row = firstRow; row < lastRow; ++row) {
        const Footprint &footprint = m_vertical.footprints[std::size_t(row)];
        const std::uint16_t *weight = m_vertical.weights.data() + footprint.weights;
        std::fill(m_sums.begin(), m_sums.end(), (1U << (verticalShift - 1)));
        for (int k = 0; k < footprint.count; ++k) {
            const int sourceRow = footprint.first + k;
            if (sourceRow != reducedRow) {
                reduceRow(source + std::ptrdiff_t(sourceRow) * sourceStride, m_reduced.data());
                reducedRow = sourceRow;
            }
            const std::uint32_t w = weight[k];
            for (std::size_t x = 0; x < samples; ++x) {
                m_sums[x] += w * m_reduced[x];
            }
        }
        std::uint8_t *line = output + std::ptrdiff_t(row) * outputStride;
        for (std::size_t x = 0; x < samples; ++x) {
            line[x] = std::uint8_t(m_sums[x] >> verticalShift);
        }
    }
}

} // namespace tarnwick
