#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

// Shrinks 8-bit images of one size to another so that every output sample is the exact average
// of the source area it covers, partly covered source pixels counted by the share of them it
// covers. Separable: the source rows an output row covers are first weighted together, then
// that row is reduced across. Weights are fixed point, worked out once for the pair of sizes; buffers are made
// once too, so scaling allocates nothing.
//
// Samples are interleaved channels of equal weight: 1 for a plane, 4 for BGRA pixels.
class AreaScaler {
public:
    // channels is 1 or 4.
    AreaScaler(FrameSize from, FrameSize to, int channels);

    [[nodiscard]] FrameSize sourceSize() const { return m_from; }
    [[nodiscard]] FrameSize outputSize() const { return m_to; }

    // Output rows [firstRow, lastRow) only, reading only the source rows they cover; the rows
    // come out the same as in a scale of the whole image. The strides are in bytes.
    void scaleRows(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride, int firstRow,
                   int lastRow);
    void scale(const std::uint8_t *source, int sourceStride, std::uint8_t *output, int outputStride)
    {
        scaleRows(source, sourceStride, output, outputStride, 0, m_to.height);
    }

    // The source rows output rows [firstRow, lastRow) are made from: [first, last).
    struct RowSpan {
        int first = 0;
        int last = 0;
    };
    [[nodiscard]] RowSpan sourceRows(int firstRow, int lastRow) const;

private:
    // One output index along one axis: the source indices it covers and where their weights
    // start in the axis's weight table.
    struct Footprint {
        int first = 0;
        int count = 0;
        int weights = 0;
    };
    struct Axis {
        std::vector<Footprint> footprints;
        std::vector<std::uint16_t> weights; // of each footprint, in 1/16384, summing to 1
    };

    static Axis makeAxis(int from, int to);
    // One row weighted down, reduced across into an output row.
    void reduceRow(const std::uint16_t *reduced, std::uint8_t *output) const;
    template <int channels>
    void reduceRowOf(const std::uint16_t *reduced, std::uint8_t *output) const;

    FrameSize m_from;
    FrameSize m_to;
    int m_channels;
    Axis m_horizontal;
    Axis m_vertical;
    std::vector<std::uint32_t> m_sums;    // source rows being weighted together
    std::vector<std::uint16_t> m_reduced; // and their weighted sum, 8.8 fixed point
};

} // namespace tarnwick
