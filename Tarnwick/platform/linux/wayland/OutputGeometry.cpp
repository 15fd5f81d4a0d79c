// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/OutputGeometry.h"

#include <algorithm>

namespace tarnwick {

QSize OutputGeometry::pixelSize() const
{
    return transform % 2 != 0 ? modeSize.transposed() : modeSize;
}

QRect OutputGeometry::logicalFrame() const
{
    const QSize pixels = pixelSize();
    const int divisor = std::max(scale, 1);
    return {logicalPosition.value_or(position),
            logicalSize.value_or(QSize(pixels.width() / divisor, pixels.height() / divisor))};
}

} // namespace tarnwick
