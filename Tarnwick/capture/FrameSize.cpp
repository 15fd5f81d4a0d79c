// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameSize.h"

#include <algorithm>

namespace tarnwick {

namespace {

int outputSide(int displaySide, double scale)
{
    const int side = static_cast<int>(displaySide * scale);
    if (side < 2) {
        return 2;
    }
    return side - side % 2;
}

} // namespace

FrameSize outputFrameSize(int displayWidth, int displayHeight)
{
    const double scale =
        std::min({double(maximumFrameHeight) / displayHeight, double(maximumFrameWidth) / displayWidth, 1.0});
    return {outputSide(displayWidth, scale), outputSide(displayHeight, scale)};
}

} // namespace tarnwick
