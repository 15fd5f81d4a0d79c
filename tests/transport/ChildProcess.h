// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tarnwick::testing {

// A program a test runs as a peer. Its output is collected as it comes; whatever state it is in
// when the test ends, it is stopped (TERM, then KILL after a grace period) and waited for.
class ChildProcess {
public:
    ChildProcess(const QString &program, const QStringList &arguments);
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    void write(const QByteArray &bytes);
    void closeInput();
    // Spins the event loop until the program ends, at most `timeoutMs`; false if it did not.
    [[nodiscard]] bool waitForExit(int timeoutMs);

    [[nodiscard]] bool hasExited() const { return m_exited; }
    [[nodiscard]] int exitCode() const { return m_exitCode; }
    [[nodiscard]] const QByteArray &output() const { return m_output; }
    [[nodiscard]] const QByteArray &errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
    bool m_exited = false;
    int m_exitCode = -1;
};

} // namespace tarnwick::testing
