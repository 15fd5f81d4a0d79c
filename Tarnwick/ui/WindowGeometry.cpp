// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/WindowGeometry.h"

#include <algorithm>

namespace tarnwick {

int hostWindowHeight(const std::optional<QRect> &availableGeometry)
{
    const int available = availableGeometry.value_or(QRect(0, 0, 1440, 900)).height();
    return std::min(std::max(available - 80, 400), 760);
}

} // namespace tarnwick
