// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace tarnwick::bench {

// What the screen benchmarks show, pixel for pixel the same on every display server, so that
// their figures compare: a light page of dark glyph-sized marks in lines, a coloured sidebar and
// a gradient title bar; and a moving block for the changes.

// The page at that size, row after row, each pixel 0xAARRGGBB.
[[nodiscard]] std::vector<std::uint32_t> desktopPage(QSize size);

struct Block {
    QRect rect;
    std::uint32_t colour = 0;
};

// Each step's 320×200 block, at a place and in a colour of its own.
[[nodiscard]] Block changeBlock(QSize size, int step);

// Each step of a glyph-sized cursor blinking where the page is blank, between the sidebar and the
// text: shown at odd steps, gone at even ones.
[[nodiscard]] Block cursorBlink(int step);

} // namespace tarnwick::bench
