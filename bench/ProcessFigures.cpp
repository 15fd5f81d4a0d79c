// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/ProcessFigures.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <array>
#include <climits>
#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

namespace {

std::optional<QByteArray> readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

std::optional<double> processCpuSeconds(pid_t pid)
{
    // Another process's CPU clock may be read, though not its threads' clocks.
    clockid_t clock{};
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) {
        return std::nullopt;
    }
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::optional<double> threadCpuSeconds(pid_t pid, QByteArrayView namePrefix)
{
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    std::optional<double> seconds;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<QByteArray> name = readProcFile(tasks + u'/' + task + u"/comm"_s);
        if (!name || !name->startsWith(namePrefix)) {
            continue;
        }
        const std::optional<QByteArray> stat = readProcFile(tasks + u'/' + task + u"/stat"_s);
        if (!stat) {
            return std::nullopt;
        }
        // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = stat->mid(stat->lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) {
            return std::nullopt;
        }
        seconds = seconds.value_or(0) +
                  double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

std::optional<ResidentMemory> residentMemory(pid_t pid)
{
    const std::optional<QByteArray> status = readProcFile(u"/proc/%1/status"_s.arg(pid));
    if (!status) {
        return std::nullopt;
    }
    ResidentMemory memory;
    for (const QByteArray &line : status->split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:") {
            memory.megabytes = fields[1].toDouble() / 1024;
        } else if (fields.size() >= 2 && fields[0] == "VmHWM:") {
            memory.peakMegabytes = fields[1].toDouble() / 1024;
        }
    }
    return memory;
}

std::optional<QList<QByteArray>> openFileDescriptors(pid_t pid)
{
    const QString descriptors = u"/proc/%1/fd"_s.arg(pid);
    const QDir directory(descriptors);
    if (!directory.exists()) {
        return std::nullopt;
    }
    QList<QByteArray> targets;
    // System: the links name sockets, pipes and the like, no file that could be found.
    for (const QString &name : directory.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, PATH_MAX> target{};
        const QByteArray path = (descriptors + u'/' + name).toLocal8Bit();
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        // A descriptor closed since the listing has no link any more.
        if (length >= 0) {
            targets.append(QByteArray(target.data(), qsizetype(length)));
        }
    }
    return targets;
}

std::optional<int> threadCount(pid_t pid, QByteArrayView namePrefix)
{
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    const QDir directory(tasks);
    if (!directory.exists()) {
        return std::nullopt;
    }
    int count = 0;
    for (const QString &task : directory.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<QByteArray> name =
            namePrefix.isEmpty() ? QByteArray() : readProcFile(tasks + u'/' + task + u"/comm"_s);
        count += name && name->startsWith(namePrefix) ? 1 : 0;
    }
    return count;
}

} // namespace tarnwick::bench
