// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <optional>

namespace tarnwick::bench {

// A set of CPUs a program the bench starts is confined to, as taskset would confine it: the
// kernel's affinity mask, set in the child before it runs the program, so that every thread it
// makes is confined too and a program that reads its affinity sizes its pools by it.
class CpuSet {
public:
    // The CPUs this process may run on, in order; none when the kernel will not say.
    [[nodiscard]] static std::optional<CpuSet> allowed();

    // The first count of them; none when there are fewer.
    [[nodiscard]] std::optional<CpuSet> first(int count) const;

    [[nodiscard]] int size() const { return int(m_cpus.size()); }
    // As taskset -c takes them: "4-7", "4,5", "0,2-3".
    [[nodiscard]] QString describe() const;

    // The process, once started, runs on these CPUs alone.
    void confine(QProcess &process) const;

private:
    explicit CpuSet(QList<int> cpus) : m_cpus(std::move(cpus)) {}

    QList<int> m_cpus;
};

} // namespace tarnwick::bench
