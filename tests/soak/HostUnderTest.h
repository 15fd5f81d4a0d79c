// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/ProcessFigures.h"

#include <QString>

#include <optional>
#include <sys/types.h>

namespace tarnwick::soak {

// What the kernel counts for the host at one moment.
struct HostFigures {
    int fileDescriptors = 0;
    // Each thread with an event loop holds an eventfd to be woken by. Qt's thread pool keeps idle
    // threads for 30 seconds, so these come and go with the pool's work, not with the peers.
    int eventFileDescriptors = 0;
    int threads = 0;
    bench::ResidentMemory memory;

    // Sockets, pipes, files: what a peer's visit may leave behind.
    [[nodiscard]] int otherFileDescriptors() const { return fileDescriptors - eventFileDescriptors; }
};

// The running tarnwick under test, seen from outside as a phone and the kernel see it: where it
// listens on loopback, the code it pairs with, and its process.
class HostUnderTest {
public:
    HostUnderTest(pid_t pid, quint16 port, QString pairingCode);

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] const QString &pairingCode() const { return m_pairingCode; }

    // Running, not ended and waiting to be reaped.
    [[nodiscard]] bool isAlive() const;
    [[nodiscard]] std::optional<HostFigures> figures() const;
    // Whether it still holds its end of the connection that came from this local port; none once
    // it is gone.
    [[nodiscard]] std::optional<bool> holdsConnectionFrom(quint16 peerPort) const;

private:
    pid_t m_pid;
    quint16 m_port;
    QString m_pairingCode;
};

} // namespace tarnwick::soak
