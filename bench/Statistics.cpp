// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tarnwick::bench {

Summary summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        return values[std::size_t(std::lround(fraction * double(values.size() - 1)))];
    };
    return {at(0.5), at(0.95)};
}

} // namespace tarnwick::bench
