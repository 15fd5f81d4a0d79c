// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/RowComparison.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tarnwick {

namespace {

constexpr std::ptrdiff_t bytesPerPixel = 4;
// Runs of pixels the same in both are skipped this many at a time, a comparison each: a change
// in the middle of a wide row would cost a call a pixel otherwise.
constexpr int runPixels = 16;

bool same(const std::uint8_t *first, const std::uint8_t *second, int column, int pixels)
{
    return std::memcmp(first + column * bytesPerPixel, second + column * bytesPerPixel,
                       std::size_t(pixels) * bytesPerPixel) == 0;
}

} // namespace

std::optional<std::pair<int, int>> changedColumns(const std::uint8_t *before, const std::uint8_t *after, int left,
                                                  int right)
{
    if (left > right || same(before, after, left, right - left + 1)) {
        return std::nullopt;
    }
    // Some pixel in [left, right] differs, so neither edge passes it.
    while (same(before, after, left, std::min(runPixels, right - left + 1))) {
        left += runPixels;
    }
    while (same(before, after, left, 1)) {
        ++left;
    }
    while (right - runPixels + 1 >= left && same(before, after, right - runPixels + 1, runPixels)) {
        right -= runPixels;
    }
    while (same(before, after, right, 1)) {
        --right;
    }
    return std::pair{left, right};
}

} // namespace tarnwick
