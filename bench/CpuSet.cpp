// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/CpuSet.h"

#include <QStringList>

#include <sched.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

std::optional<CpuSet> CpuSet::allowed()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return std::nullopt;
    }
    QList<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            cpus.append(cpu);
        }
    }
    return CpuSet(std::move(cpus));
}

std::optional<CpuSet> CpuSet::first(int count) const
{
    if (count < 1 || count > m_cpus.size()) {
        return std::nullopt;
    }
    return CpuSet(m_cpus.first(count));
}

QString CpuSet::describe() const
{
    QStringList runs;
    for (qsizetype start = 0; start < m_cpus.size();) {
        qsizetype end = start;
        while (end + 1 < m_cpus.size() && m_cpus[end + 1] == m_cpus[end] + 1) {
            ++end;
        }
        runs.append(end == start       ? QString::number(m_cpus[start])
                    : end == start + 1 ? u"%1,%2"_s.arg(m_cpus[start]).arg(m_cpus[end])
                                       : u"%1-%2"_s.arg(m_cpus[start]).arg(m_cpus[end]));
        start = end + 1;
    }
    return runs.join(u',');
}

void CpuSet::confine(QProcess &process) const
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int cpu : m_cpus) {
        CPU_SET(cpu, &mask);
    }
    // Runs in the child between fork and exec: nothing there but the system call and _exit.
    process.setChildProcessModifier([mask] {
        if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
            _exit(127);
        }
    });
}

} // namespace tarnwick::bench
