// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace tarnwick {

// An output as the compositor describes it over wl_output and xdg-output. Pixels are the mode's,
// logical points what the compositor lays windows and the pointer out in.
struct OutputGeometry {
    QSize modeSize;                        // the current mode, in pixels, before the transform
    int scale = 1;                         // wl_output's whole-number scale
    int transform = 0;                     // wl_output's transform; the odd ones turn the output a quarter
    QPoint position;                       // wl_output's, in the compositor's global space
    std::optional<QPoint> logicalPosition; // xdg-output's
    std::optional<QSize> logicalSize;      // xdg-output's, which knows fractional scales

    friend bool operator==(const OutputGeometry &, const OutputGeometry &) = default;

    // The size of the pixels as they are shown: a quarter-turned output swaps its sides.
    [[nodiscard]] QSize pixelSize() const;
    // The output's place and size in logical points: xdg-output's when it said, else the
    // transformed mode divided by the scale, truncated as compositors do.
    [[nodiscard]] QRect logicalFrame() const;
};

} // namespace tarnwick
