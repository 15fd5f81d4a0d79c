// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <sys/types.h>

namespace tarnwick::bench {

// What the kernel counts for a running process, this one or another; none once it is gone.

// CPU seconds, user and system, of all its threads so far, to the nanosecond.
[[nodiscard]] std::optional<double> processCpuSeconds(pid_t pid);

// CPU seconds, user and system, of its threads whose names start with namePrefix, to the clock
// tick; none when it has none.
[[nodiscard]] std::optional<double> threadCpuSeconds(pid_t pid, QByteArrayView namePrefix);

struct ResidentMemory {
    double megabytes = 0;
    double peakMegabytes = 0; // the high-water mark of its whole life so far
};

[[nodiscard]] std::optional<ResidentMemory> residentMemory(pid_t pid);

// What each of its open file descriptors refers to, as its link in /proc reads: a path, or
// "socket:[INODE]", "pipe:[INODE]", "anon_inode:[eventfd]" and the like.
[[nodiscard]] std::optional<QList<QByteArray>> openFileDescriptors(pid_t pid);

// Its threads, or those whose names start with namePrefix.
[[nodiscard]] std::optional<int> threadCount(pid_t pid, QByteArrayView namePrefix = {});

} // namespace tarnwick::bench
