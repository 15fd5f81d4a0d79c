// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/transport/ChildProcess.h"

#include <QTest>

namespace tarnwick::testing {

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { m_output += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_errors += m_process.readAllStandardError(); });
    QObject::connect(&m_process, &QProcess::finished, &m_process, [this](int exitCode, QProcess::ExitStatus status) {
        m_exited = true;
        m_exitCode = status == QProcess::NormalExit ? exitCode : -1;
    });
    QObject::connect(&m_process, &QProcess::errorOccurred, &m_process, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_exited = true;
            m_errors += "failed to start";
        }
    });
    m_process.start(program, arguments);
}

ChildProcess::~ChildProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void ChildProcess::write(const QByteArray &bytes)
{
    m_process.write(bytes);
}

void ChildProcess::closeInput()
{
    m_process.closeWriteChannel();
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    if (QTest::qWaitFor([this] { return m_exited; }, timeoutMs)) {
        // Output that came with the end is delivered with the last events.
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
    }
    return m_exited;
}

} // namespace tarnwick::testing
