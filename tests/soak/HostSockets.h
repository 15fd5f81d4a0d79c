// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

namespace tarnwick::soak {

// Whether a process holds its end of a TCP connection on loopback between its own port and a
// peer's port: the kernel's table of connections (/proc/net/tcp and tcp6, of this process's
// network namespace) joined with the process's open descriptors. A connection the process has
// closed may linger in the table, but no longer among its descriptors. None once the process is
// gone.
[[nodiscard]] std::optional<bool> holdsConnection(pid_t pid, quint16 ownPort, quint16 peerPort);

} // namespace tarnwick::soak
