// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/DesktopScene.h"

#include <QRandomGenerator>

namespace tarnwick::bench {

namespace {

constexpr std::uint32_t pageColour = 0xfff4f4f2;

} // namespace

std::vector<std::uint32_t> desktopPage(QSize size)
{
    const int width = size.width();
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(size.height()), pageColour);
    QRandomGenerator random(6);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t &pixel = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (y < 40) {
                pixel = 0xff000000 | (std::uint32_t(40 + y * 3) << 16) | (std::uint32_t(60 + x % 128) << 8) | 200;
            } else if (x < 260) {
                pixel = 0xff2d3e50;
            }
        }
    }
    for (int line = 60; line + 14 < size.height(); line += 20) {
        for (int x = 290; x + 8 < width - 40;) {
            const int glyph = 5 + int(random.bounded(5));
            if (random.bounded(7) != 0) {
                const std::uint32_t ink = random.bounded(9) == 0 ? 0xff1a5fb4 : 0xff222222;
                for (int y = line; y < line + 12; ++y) {
                    for (int dx = 0; dx < glyph; ++dx) {
                        if (random.bounded(3) != 0) {
                            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x + dx)] = ink;
                        }
                    }
                }
            }
            x += glyph + 2;
        }
    }
    return pixels;
}

Block changeBlock(QSize size, int step)
{
    return {QRect(300 + (step * 17) % (size.width() - 700), 100 + (step * 11) % (size.height() - 400), 320, 200),
            0xff000000 | std::uint32_t((step * 40) % 256) << 16 | 0x8040};
}

Block cursorBlink(int step)
{
    return {QRect(272, 300, 8, 16), step % 2 == 1 ? 0xff222222 : pageColour};
}

} // namespace tarnwick::bench
