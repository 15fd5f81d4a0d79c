#include "Tarnwick/capture/AreaScaler.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

// Weights in 1/16384: a row weighted down keeps 8 fraction bits (255 × 256 fits 16 bits), and
// such a sample times a horizontal weight fits 32 bits, summed over a footprint too.
constexpr int weightBits = 14;
constexpr std::uint32_t weightOne = 1U << weightBits;
constexpr int reducedFractionBits = 8;
constexpr int verticalShift = weightBits - reducedFractionBits;
constexpr int finalShift = weightBits + reducedFractionBits;

// Rows are run through in blocks of this many samples: GCC at -O2 vectorises only loops whose
// length it knows.
constexpr std::size_t block = 16;

// sums[x] += weight × line[x] over n samples.
void addWeighted(std::uint32_t *__restrict sums, const std::uint8_t *__restrict line, std::uint32_t weight,
                 std::size_t n)
{
    std::size_t x = 0;
    for (; x + block <= n; x += block) {
        for (std::size_t i = 0; i < block; ++i) {
            sums[x + i] += weight * line[x + i];
        }
    }
    for (; x < n; ++x) {
        sums[x] += weight * line[x];
    }
}

// The sums back to 8.8 fixed point.
void narrow(const std::uint32_t *__restrict sums, std::uint16_t *__restrict reduced, std::size_t n)
{
    const auto one = [](std::uint32_t sum) {
        return std::uint16_t((sum + (1U << (verticalShift - 1))) >> verticalShift);
    };
    std::size_t x = 0;
    for (; x + block <= n; x += block) {
        for (std::size_t i = 0; i < block; ++i) {
            reduced[x + i] = one(sums[x + i]);
        }
    }
    for (; x < n; ++x) {
        reduced[x] = one(sums[x]);
    }
}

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
      m_vertical(makeAxis(from.height, to.height)), m_sums(std::size_t(std::max(from.width * channels, 0))),
      m_reduced(m_sums.size())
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

// The channel count as a constant lets the compiler keep all of a pixel's sums in registers.
template <int channels>
void AreaScaler::reduceRowOf(const std::uint16_t *reduced, std::uint8_t *output) const
{
    const std::uint16_t *weights = m_horizontal.weights.data();
    for (const Footprint &footprint : m_horizontal.footprints) {
        const std::uint16_t *sample = reduced + std::ptrdiff_t(footprint.first) * channels;
        const std::uint16_t *weight = weights + footprint.weights;
        std::uint32_t sums[channels] = {};
        for (int k = 0; k < footprint.count; ++k) {
            for (int c = 0; c < channels; ++c) {
                sums[c] += std::uint32_t(weight[k]) * sample[k * channels + c];
            }
        }
        for (int c = 0; c < channels; ++c) {
            output[c] = std::uint8_t((sums[c] + (1U << (finalShift - 1))) >> finalShift);
        }
        output += channels;
    }
}

void AreaScaler::reduceRow(const std::uint16_t *reduced, std::uint8_t *output) const
{
    if (m_channels == 4) {
        reduceRowOf<4>(reduced, output);
    } else {
        reduceRowOf<1>(reduced, output);
    }
}

void AreaScaler::scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride,
                           int firstRow, int lastRow)
{
    firstRow = std::clamp(firstRow, 0, m_to.height);
    lastRow = std::clamp(lastRow, firstRow, m_to.height);
    if (m_from == m_to) {
        for (int row = firstRow; row < lastRow; ++row) {
            std::memcpy(output + std::ptrdiff_t(row) * outputStride, source + std::ptrdiff_t(row) * sourceStride,
                        m_sums.size());
        }
        return;
    }
    // Down first, then across: the weighting of whole rows together runs over contiguous samples
    // and vectorises, and leaves only one row per output row to reduce across, which does not.
    const std::size_t samples = m_sums.size();
    for (int row = firstRow; row < lastRow; ++row) {
        const Footprint &footprint = m_vertical.footprints[std::size_t(row)];
        const std::uint16_t *weight = m_vertical.weights.data() + footprint.weights;
        std::fill(m_sums.begin(), m_sums.end(), 0U);
        for (int k = 0; k < footprint.count; ++k) {
            addWeighted(m_sums.data(), source + std::ptrdiff_t(footprint.first + k) * sourceStride, weight[k], samples);
        }
        narrow(m_sums.data(), m_reduced.data(), samples);
        reduceRow(m_reduced.data(), output + std::ptrdiff_t(row) * outputStride);
    }
}

} // namespace tarnwick
