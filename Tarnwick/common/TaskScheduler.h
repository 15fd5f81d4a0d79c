// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tarnwick {

// A delayed task that has not run yet, or has. Cancelling or destroying it keeps it from running;
// a running task may destroy its own handle.
class ScheduledTask {
public:
    ScheduledTask() = default;
    ScheduledTask(const ScheduledTask &) = delete;
    ScheduledTask &operator=(const ScheduledTask &) = delete;
    virtual ~ScheduledTask() = default;

    virtual void cancel() = 0;
};

// Runs tasks on the main thread after a delay. Time rules depend on this seam so that tests can
// move time on by hand instead of waiting.
class TaskScheduler {
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler &) = delete;
    TaskScheduler &operator=(const TaskScheduler &) = delete;
    virtual ~TaskScheduler() = default;

    [[nodiscard]] virtual std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds delay,
                                                                  std::function<void()> task) = 0;
};

// The real scheduler: a precise single-shot QTimer on the main loop per task, so no task runs early.
class MainLoopScheduler final : public TaskScheduler {
public:
    [[nodiscard]] std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds delay,
                                                          std::function<void()> task) override;
};

} // namespace tarnwick
