// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/StripWorkers.h"

#include <pthread.h>

#include <algorithm>

namespace tarnwick {

StripWorkers::StripWorkers(int helperThreads)
{
    const int cores = int(std::max(1U, std::thread::hardware_concurrency()));
    const int count = std::clamp(helperThreads, 0, cores - 1);
    m_threads.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back([this] { helperLoop(); });
    }
}

StripWorkers::~StripWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workArrived.notify_all();
    for (std::thread &thread : m_threads) {
        thread.join();
    }
}

void StripWorkers::run(int strips, Task task, const void *context)
{
    if (strips <= 0) {
        return;
    }
    if (m_threads.empty() || strips == 1) {
        for (int strip = 0; strip < strips; ++strip) {
            task(context, strip);
        }
        return;
    }
    std::unique_lock lock(m_mutex);
    m_task = task;
    m_context = context;
    m_strips = strips;
    m_nextStrip = 0;
    m_unfinished = strips;
    m_workArrived.notify_all();
    work(lock);
    m_workDone.wait(lock, [this] { return m_unfinished == 0; });
    m_task = nullptr;
    m_context = nullptr;
}

void StripWorkers::helperLoop()
{
    // Named beside the capture thread they help, so that tools can tell what their time is for.
    pthread_setname_np(pthread_self(), "Pellomark.strip");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workArrived.wait(lock, [this] { return m_stopping || m_nextStrip < m_strips; });
        if (m_stopping) {
            return;
        }
        work(lock);
    }
}

void StripWorkers::work(std::unique_lock<std::mutex> &lock)
{
    while (m_nextStrip < m_strips) {
        const int strip = m_nextStrip++;
        const Task task = m_task;
        const void *context = m_context;
        lock.unlock();
        task(context, strip);
        lock.lock();
        if (--m_unfinished == 0) {
            m_workDone.notify_one();
        }
    }
}

} // namespace tarnwick
