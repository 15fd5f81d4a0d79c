// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QEventLoop>

#include <chrono>
#include <functional>

namespace tarnwick::bench {

// Runs the event loop for about that long, calling tick, if given, 60 times a second: a screen
// that changes faster than frames are taken. Returns how long it really ran, in seconds.
double runFor(std::chrono::milliseconds duration, const std::function<void()> &tick = {});

// Runs the event loop until a condition holds, looked at each time notify() is called, or until
// the time is up.
class EventWait {
public:
    // Whether the condition held in time.
    bool until(const std::function<bool()> &condition, std::chrono::milliseconds timeout);
    void notify();

private:
    QEventLoop *m_loop = nullptr;
};

} // namespace tarnwick::bench
