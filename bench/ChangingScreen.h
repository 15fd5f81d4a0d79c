// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>
#include <QString>

#include <chrono>
#include <optional>

namespace tarnwick::bench {

// The benchmarks' desktop (DesktopScene.h) on whichever display server the bench runs on, changed
// step by step. Its calls run the event loop at most until the display server has answered.
class ChangingScreen {
public:
    using Clock = std::chrono::steady_clock;

    ChangingScreen() = default;
    virtual ~ChangingScreen() = default;
    ChangingScreen(const ChangingScreen &) = delete;
    ChangingScreen &operator=(const ChangingScreen &) = delete;

    // Returns once the page, painted afresh, is shown; the steps start again from 1.
    virtual void paintDesktop() = 0;
    // Draws the step's block; that it is shown may be said later.
    virtual void change(int step) = 0;
    // Blinks the cursor, for its step; what is shown is not said.
    virtual void blinkCursor(int step) = 0;
    // When the display server said it had shown the step (and every one before it), waiting up to
    // timeout for that; none if it did not.
    [[nodiscard]] virtual std::optional<Clock::time_point> shown(int step, std::chrono::milliseconds timeout) = 0;
    // Shows the desktop above the windows that came since, and waits until it is shown; why not.
    [[nodiscard]] virtual std::optional<QString> raise(std::chrono::milliseconds timeout) = 0;
    // Why the screen stopped doing as told, once it has.
    [[nodiscard]] virtual std::optional<QString> failure() const = 0;
};

} // namespace tarnwick::bench
