// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/CpuSet.h"

#include "Tarnwick/common/Result.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace tarnwick::bench {

// Stores the pairing code through the Secret Service, where tarnwick finds it at its start; why
// not, if that failed.
[[nodiscard]] std::optional<QString> storePairingCode(const QString &code);

// The real tarnwick program as a child of the bench, on the desktop and the buses the bench runs
// on. Its messages go to the bench's standard error; it is stopped by its PID at the latest when
// this object goes. The program may be one that execs tarnwick (setpriv, say), with arguments
// and an environment of its own: the PID is then still tarnwick's.
class HostProcess {
public:
    explicit HostProcess(QString program, QStringList arguments = {},
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    // tarnwick, once started, runs on these CPUs alone.
    void confine(const CpuSet &cpus) { cpus.confine(m_process); }
    // Starts it and waits until it advertises its service through Avahi: the port, or why not.
    [[nodiscard]] Result<quint16, QString> start(std::chrono::milliseconds timeout);
    [[nodiscard]] pid_t pid() const { return pid_t(m_process.processId()); }
    // Asks it to quit, as the desktop does at logout; how it failed to end cleanly, if it did.
    std::optional<QString> stop();

private:
    [[nodiscard]] static std::optional<quint16> advertisedPort();

    QString m_program;
    QStringList m_arguments;
    QProcess m_process;
};

} // namespace tarnwick::bench
