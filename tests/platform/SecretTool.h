// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tarnwick::testing {

// secret-tool, the Secret Service's own command-line client: an independent reader and writer of
// what the store holds.
struct SecretToolResult {
    int exitCode = -1;
    QByteArray output;
};

inline SecretToolResult runSecretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished())
        return {};
    // search prints attributes on standard error and the rest on standard output.
    return SecretToolResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                            process.readAllStandardOutput() + process.readAllStandardError()};
}

} // namespace tarnwick::testing
