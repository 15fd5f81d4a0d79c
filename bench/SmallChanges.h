// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <chrono>

namespace tarnwick::bench {

// The small-change scenes the benchmarks set tarnwick beside x11vnc on, each drawn on the page
// with the painter's steps: "small-change", the 320×200 block somewhere new 60 times a second
// (what streaming does), and "one-character", a glyph-sized cursor blinking once a second.
enum class SmallChange { block, cursor };

inline constexpr std::array smallChanges{SmallChange::block, SmallChange::cursor};

// tarnwick's CPU per minute at most this share of x11vnc's under the block, and at most this
// many seconds a minute for the cursor: printed beside the figures, not judged.
inline constexpr double smallChangeRatioTarget = 0.5;
inline constexpr double oneCharacterSecondsTarget = 0.3;

// What the scene is, for the benchmarks' output.
[[nodiscard]] const char *describe(SmallChange scene);

[[nodiscard]] inline std::chrono::milliseconds stepInterval(SmallChange scene)
{
    return std::chrono::milliseconds(scene == SmallChange::block ? 1000 / 60 : 1000);
}

// The scene's next step on a painter of the benchmarks' desktop.
template <typename Painter>
void drawStep(SmallChange scene, Painter &painter, int step)
{
    if (scene == SmallChange::block) {
        painter.change(step);
    } else {
        painter.blinkCursor(step);
    }
}

} // namespace tarnwick::bench
