// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/HostUnderTest.h"

#include "tests/soak/HostSockets.h"

#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

HostUnderTest::HostUnderTest(pid_t pid, quint16 port, QString pairingCode)
    : m_pid(pid), m_port(port), m_pairingCode(std::move(pairingCode))
{
}

bool HostUnderTest::isAlive() const
{
    QFile stat(u"/proc/%1/stat"_s.arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "PID (NAME) STATE ...": a zombie, Z, has ended.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < line.size() && line.at(nameEnd + 2) != 'Z';
}

std::optional<HostFigures> HostUnderTest::figures() const
{
    const std::optional<QList<QByteArray>> descriptors = bench::openFileDescriptors(m_pid);
    const std::optional<int> threads = bench::threadCount(m_pid);
    const std::optional<bench::ResidentMemory> memory = bench::residentMemory(m_pid);
    if (!descriptors || !threads || !memory || !isAlive())
        return std::nullopt;
    const auto events = std::count(descriptors->begin(), descriptors->end(), QByteArrayView("anon_inode:[eventfd]"));
    return HostFigures{int(descriptors->size()), int(events), *threads, *memory};
}

std::optional<bool> HostUnderTest::holdsConnectionFrom(quint16 peerPort) const
{
    return holdsConnection(m_pid, m_port, peerPort);
}

} // namespace tarnwick::soak
