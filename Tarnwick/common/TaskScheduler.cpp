// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/common/TaskScheduler.h"

#include "Tarnwick/common/MainLoop.h"

#include <QTimer>

namespace tarnwick {

namespace {

class TimerTask final : public ScheduledTask {
public:
    TimerTask(std::chrono::milliseconds delay, std::function<void()> task)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may fire 5 % early or late: a 12-s limit anywhere between 11.4 and 12.6 s.
        m_timer.setTimerType(Qt::PreciseTimer);
        // The task runs from a posted call rather than inside the timer's signal, so it may
        // destroy whatever owns this timer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [cancelled = m_cancelled, task = std::move(task)] {
            postToMainLoop([cancelled, task] {
                if (!*cancelled)
                    task();
            });
        });
        m_timer.start(delay);
    }

    ~TimerTask() override { TimerTask::cancel(); }

    void cancel() override
    {
        *m_cancelled = true;
        m_timer.stop();
    }

private:
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ScheduledTask> MainLoopScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> task)
{
    return std::make_unique<TimerTask>(delay, std::move(task));
}

} // namespace tarnwick
