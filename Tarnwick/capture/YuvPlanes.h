// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <cstdint>

namespace tarnwick {

// A frame's full-range 4:2:0 planes, read-only: luma of size, chroma of half the size rounded up
// on each side. Strides are in bytes.
struct YuvPlanesView {
    const std::uint8_t *y = nullptr;
    const std::uint8_t *u = nullptr;
    const std::uint8_t *v = nullptr;
    int lumaStride = 0;
    int chromaStride = 0;
    FrameSize size;
};

} // namespace tarnwick
