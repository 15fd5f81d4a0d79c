// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

namespace tarnwick::bench {

struct Summary {
    double median = 0;
    double p95 = 0;
};

// The median and the 95th percentile (nearest rank) of values, which must not be empty.
[[nodiscard]] Summary summarise(std::vector<double> values);

} // namespace tarnwick::bench
