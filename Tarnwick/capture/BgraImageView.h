// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <cstdint>

namespace tarnwick {

// Pixels as the X server and libyuv lay them out: four bytes per pixel, blue first.
struct BgraImageView {
    const std::uint8_t *pixels = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

} // namespace tarnwick
