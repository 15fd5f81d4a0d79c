// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

namespace tarnwick {

// Keeps frames at least one fifteenth of a second apart. The caller passes the time, so the
// rule is the same for a real clock and a test's.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration minimumFrameInterval =
        std::chrono::ceil<Clock::duration>(std::chrono::duration<Clock::rep, std::ratio<1, 15>>(1));

    // How long to wait from now before the next frame may be taken; zero when it may be taken now.
    [[nodiscard]] Clock::duration delayBeforeNextFrame(Clock::time_point now) const;

    // Records that a frame was taken now.
    void frameTaken(Clock::time_point now) { m_lastFrame = now; }

private:
    // The first frame never waits.
    Clock::time_point m_lastFrame = Clock::time_point::min();
};

} // namespace tarnwick
