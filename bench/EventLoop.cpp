// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/EventLoop.h"

#include <QTimer>

namespace tarnwick::bench {

double runFor(std::chrono::milliseconds duration, const std::function<void()> &tick)
{
    QEventLoop loop;
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, tick);
        ticker.start(1000 / 60);
    }
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool EventWait::until(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        late = true;
        loop.quit();
    });
    deadline.start(timeout);
    m_loop = &loop;
    while (!condition() && !late) {
        loop.exec();
    }
    m_loop = nullptr;
    return condition();
}

void EventWait::notify()
{
    if (m_loop != nullptr) {
        m_loop->quit();
    }
}

} // namespace tarnwick::bench
