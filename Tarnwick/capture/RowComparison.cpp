// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/RowComparison.h"

#include <cstddef>
#include <cstring>

namespace tarnwick {

namespace {

constexpr std::ptrdiff_t bytesPerPixel = 4;

bool samePixel(const std::uint8_t *first, const std::uint8_t *second, int column)
{
    return std::memcmp(first + column * bytesPerPixel, second + column * bytesPerPixel, bytesPerPixel) == 0;
}

} // namespace

std::optional<std::pair<int, int>> changedColumns(const std::uint8_t *before, const std::uint8_t *after, int left,
                                                  int right)
{
    if (left > right || std::memcmp(before + left * bytesPerPixel, after + left * bytesPerPixel,
                                    std::size_t(right - left + 1) * bytesPerPixel) == 0) {
        return std::nullopt;
    }
    while (samePixel(before, after, left)) {
        ++left;
    }
    while (samePixel(before, after, right)) {
        --right;
    }
    return std::pair{left, right};
}

} // namespace tarnwick
