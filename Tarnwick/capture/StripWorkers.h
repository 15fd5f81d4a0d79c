// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

// A small fixed set of threads, made once, that share one frame's work by strips: run() calls
// f(strip) for every strip 0..n−1, on the helpers and on the calling thread, and returns when all
// are done. One caller at a time; f must not throw. The helpers sleep between frames and are
// joined when the object goes.
class StripWorkers {
public:
    // At most one helper fewer than the machine has cores, as the caller works too.
    explicit StripWorkers(int helperThreads);
    ~StripWorkers();

    StripWorkers(const StripWorkers &) = delete;
    StripWorkers &operator=(const StripWorkers &) = delete;

    [[nodiscard]] int helperThreads() const { return int(m_threads.size()); }

    template <typename Function>
    void run(int strips, const Function &function)
    {
        run(
            strips, [](const void *context, int strip) { (*static_cast<const Function *>(context))(strip); },
            &function);
    }

private:
    using Task = void (*)(const void *context, int strip);

    void run(int strips, Task task, const void *context);
    void helperLoop();
    // Takes strips until none is left; called and returns with m_mutex held.
    void work(std::unique_lock<std::mutex> &lock);

    std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::condition_variable m_workDone;
    Task m_task = nullptr;
    const void *m_context = nullptr;
    int m_strips = 0;
    int m_nextStrip = 0;
    int m_unfinished = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace tarnwick
