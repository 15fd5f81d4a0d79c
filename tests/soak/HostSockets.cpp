// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/HostSockets.h"

#include "bench/ProcessFigures.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

// The inodes of the sockets among its descriptors, whose links read "socket:[INODE]".
std::optional<QSet<QByteArray>> socketInodes(pid_t pid)
{
    const std::optional<QList<QByteArray>> descriptors = bench::openFileDescriptors(pid);
    if (!descriptors)
        return std::nullopt;
    QSet<QByteArray> inodes;
    for (const QByteArray &link : *descriptors) {
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    return inodes;
}

// "0100007F:9C40" or "0000000000000000FFFF00000100007F:9C40": the port after the colon, in hex.
quint16 portOf(const QByteArray &address)
{
    return quint16(address.mid(address.lastIndexOf(':') + 1).toUInt(nullptr, 16));
}

} // namespace

std::optional<bool> holdsConnection(pid_t pid, quint16 ownPort, quint16 peerPort)
{
    const std::optional<QSet<QByteArray>> inodes = socketInodes(pid);
    if (!inodes)
        return std::nullopt;
    for (const QString &table : {u"/proc/net/tcp"_s, u"/proc/net/tcp6"_s}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // After the heading, one connection a line: number, local address, remote address, state,
        // queues, timers, retransmits, uid, timeout, inode.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const QList<QByteArray> fields = lines.at(index).simplified().split(' ');
            if (fields.size() > 9 && portOf(fields.at(1)) == ownPort && portOf(fields.at(2)) == peerPort &&
                inodes->contains(fields.at(9)))
                return true;
        }
    }
    return false;
}

} // namespace tarnwick::soak
