// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace tarnwick {

// A small fixed set of threads, made once, that share one frame's work by strips: run() calls
// f(strip) for every strip 0..n−1, on the helpers and on the calling thread, and returns when all
// are done. A strip goes to the same thread in every frame (strip s to thread s mod threads, the
// caller first), so that its compressor's state and the rows it scaled stay in that core's cache;
// only the helpers a frame needs are woken. One caller at a time; f must not throw. The helpers
// sleep between frames and are joined when the object goes.
class StripWorkers {
public:
    // At most one helper fewer than the cores the process may run on, as the caller works too.
    explicit StripWorkers(int helperThreads);
    ~StripWorkers();

    StripWorkers(const StripWorkers &) = delete;
    StripWorkers &operator=(const StripWorkers &) = delete;

    [[nodiscard]] int helperThreads() const { return int(m_helpers.size()); }
    // The cores this process may run on now, at least 1.
    [[nodiscard]] static int usableCores();

    template <typename Function>
    void run(int strips, const Function &function)
    {
        run(
            strips, [](const void *context, int strip) { (*static_cast<const Function *>(context))(strip); },
            &function);
    }

private:
    using Task = void (*)(const void *context, int strip);
    struct Helper {
        std::binary_semaphore start{0};
        std::thread thread;
    };

    void run(int strips, Task task, const void *context);
    void helperLoop(Helper &helper, int thread);
    // The strips of one thread of the frame under way.
    void work(int thread) const;

    // Written by run() before it wakes the helpers, read by them until they say they are done.
    Task m_task = nullptr;
    const void *m_context = nullptr;
    int m_strips = 0;
    int m_threadsAtWork = 0;
    bool m_stopping = false;
    std::atomic<int> m_helpersAtWork = 0;
    std::binary_semaphore m_done{0};
    std::vector<std::unique_ptr<Helper>> m_helpers;
};

} // namespace tarnwick
