// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace tarnwick {

// The first and last of pixels [left, right] of one row, four bytes a pixel, where two images
// differ; none when the row is the same there. A row that is the same costs one comparison.
[[nodiscard]] std::optional<std::pair<int, int>> changedColumns(const std::uint8_t *before, const std::uint8_t *after,
                                                                int left, int right);

} // namespace tarnwick
