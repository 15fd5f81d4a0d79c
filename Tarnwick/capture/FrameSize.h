// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tarnwick {

struct FrameSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const FrameSize &, const FrameSize &) = default;
};

// Largest frame the phone is sent: wider or taller displays are shrunk to fit, never enlarged.
inline constexpr int maximumFrameWidth = 1440;
inline constexpr int maximumFrameHeight = 1000;

// The size a display of the given size is captured at: one scale for both sides so the aspect
// ratio holds, each side truncated, at least 2, and even (the encoder's 4:2:0 chroma planes need
// whole pairs of pixels).
[[nodiscard]] FrameSize outputFrameSize(int displayWidth, int displayHeight);

} // namespace tarnwick
