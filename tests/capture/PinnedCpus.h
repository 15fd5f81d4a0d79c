// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sched.h>

// Lets the calling thread (and the threads it starts) run on only the first count of the CPUs it
// was allowed, as taskset would, until the object goes. pinned() is false when it was allowed
// fewer.
class PinnedCpus {
public:
    explicit PinnedCpus(int count)
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0 || CPU_COUNT(&m_before) < count) {
            return;
        }
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof chosen, &chosen) == 0;
    }
    ~PinnedCpus()
    {
        if (m_pinned) {
            sched_setaffinity(0, sizeof m_before, &m_before);
        }
    }
    PinnedCpus(const PinnedCpus &) = delete;
    PinnedCpus &operator=(const PinnedCpus &) = delete;

    [[nodiscard]] bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};
