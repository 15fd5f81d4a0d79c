// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/StripWorkers.h"

#include <QThread>

#include <pthread.h>

#include <algorithm>

namespace tarnwick {

int StripWorkers::usableCores()
{
    // Qt counts the cores this process may run on (its affinity, as taskset or a container sets
    // it), where the standard library counts every core online.
    return std::max(1, QThread::idealThreadCount());
}

StripWorkers::StripWorkers(int helperThreads)
{
    const int count = std::clamp(helperThreads, 0, usableCores() - 1);
    m_helpers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Helper &helper = *m_helpers.emplace_back(std::make_unique<Helper>());
        helper.thread = std::thread([this, &helper, i] { helperLoop(helper, i + 1); });
    }
}

StripWorkers::~StripWorkers()
{
    m_stopping = true;
    for (const std::unique_ptr<Helper> &helper : m_helpers) {
        helper->start.release();
    }
    for (const std::unique_ptr<Helper> &helper : m_helpers) {
        helper->thread.join();
    }
}

void StripWorkers::run(int strips, Task task, const void *context)
{
    if (strips <= 0) {
        return;
    }
    const int threads = std::min(strips, helperThreads() + 1);
    m_task = task;
    m_context = context;
    m_strips = strips;
    m_threadsAtWork = threads;
    m_helpersAtWork = threads - 1;
    for (int helper = 0; helper < threads - 1; ++helper) {
        m_helpers[std::size_t(helper)]->start.release();
    }
    work(0);
    if (threads > 1) {
        m_done.acquire();
    }
    m_task = nullptr;
    m_context = nullptr;
}

void StripWorkers::helperLoop(Helper &helper, int thread)
{
    // Named beside the capture thread they help, so that tools can tell what their time is for.
    pthread_setname_np(pthread_self(), "Pellomark.strip");
    for (;;) {
        helper.start.acquire();
        if (m_stopping) {
            return;
        }
        work(thread);
        if (m_helpersAtWork.fetch_sub(1) == 1) {
            m_done.release();
        }
    }
}

void StripWorkers::work(int thread) const
{
    for (int strip = thread; strip < m_strips; strip += m_threadsAtWork) {
        m_task(m_context, strip);
    }
}

} // namespace tarnwick
