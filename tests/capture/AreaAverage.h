// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The reference the scalers are held to: the exact area average, in doubles.

// How much of source pixel i the output pixel o covers, in source pixels.
inline double overlap(int o, int i, int from, int to)
{
    const double start = double(o) * from / to;
    const double end = double(o + 1) * from / to;
    return std::max(0.0, std::min(end, double(i + 1)) - std::max(start, double(i)));
}

// Samples in doubles, with the size and the channels of an image.
struct Field {
    tarnwick::FrameSize size;
    int channels = 1;
    std::vector<double> samples;

    [[nodiscard]] double at(int x, int y, int c = 0) const
    {
        return samples[(std::size_t(y) * std::size_t(size.width) + std::size_t(x)) * std::size_t(channels) +
                       std::size_t(c)];
    }
};

// The exact area average of every output sample.
inline Field areaAverage(const Field &source, tarnwick::FrameSize to)
{
    Field result{to, source.channels, {}};
    const double footprint = double(source.size.width) / to.width * source.size.height / to.height;
    for (int r = 0; r < to.height; ++r) {
        for (int o = 0; o < to.width; ++o) {
            for (int c = 0; c < source.channels; ++c) {
                double sum = 0;
                for (int j = 0; j < source.size.height; ++j) {
                    const double wy = overlap(r, j, source.size.height, to.height);
                    for (int i = 0; wy > 0 && i < source.size.width; ++i) {
                        sum += wy * overlap(o, i, source.size.width, to.width) * source.at(i, j, c);
                    }
                }
                result.samples.push_back(sum / footprint);
            }
        }
    }
    return result;
}
