// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/HostProcess.h"

#include "bench/ChildProcess.h"

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"

#include <QEventLoop>
#include <QThread>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

std::optional<QString> storePairingCode(const QString &code)
{
    SecretServiceStore store;
    std::optional<PairingStore::SaveAnswer> answer;
    QEventLoop loop;
    const std::unique_ptr<KeychainCall> saving = PairingStore::save(
        store, code, QString(PairingStore::hostCodeAccount), {.done = [&](const PairingStore::SaveAnswer &saved) {
            answer = saved;
            loop.quit();
        }});
    loop.exec();
    if (const std::optional<PairingSaveFailure> &failure = *answer) {
        return u"the pairing code could not be stored for tarnwick: %1"_s.arg(describe(*failure));
    }
    return std::nullopt;
}

HostProcess::HostProcess(QString program, QStringList arguments, const QProcessEnvironment &environment)
    : m_program(std::move(program)), m_arguments(std::move(arguments))
{
    m_process.setProcessEnvironment(environment);
    // Standard output stays quiet: the host prints its status lines only on a terminal.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

HostProcess::~HostProcess()
{
    stopChild(m_process);
}

Result<quint16, QString> HostProcess::start(std::chrono::milliseconds timeout)
{
    m_process.start(m_program, m_arguments);
    if (!m_process.waitForStarted()) {
        return u"%1 did not start: %2"_s.arg(m_program, m_process.errorString());
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_process.state() == QProcess::NotRunning) {
            return u"tarnwick exited with status %1 before it advertised its service (its messages are above)"_s.arg(
                m_process.exitCode());
        }
        if (const std::optional<quint16> port = advertisedPort()) {
            return *port;
        }
        QThread::msleep(200);
    }
    return u"tarnwick advertised no _pellomark._tcp service within %1 s"_s.arg(
        std::chrono::duration<double>(timeout).count());
}

std::optional<QString> HostProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return u"tarnwick had already ended"_s;
    }
    stopChild(m_process);
    // It quits on TERM by itself: a signal ended it only if it aborted, or if it was killed once the
    // grace period ran out.
    if (m_process.exitStatus() == QProcess::CrashExit) {
        return u"tarnwick was ended by a signal after TERM: it aborted or did not quit in time (its messages are above)"_s;
    }
    if (m_process.exitCode() != 0) {
        return u"tarnwick exited with status %1 after TERM (its messages are above)"_s.arg(m_process.exitCode());
    }
    // Avahi forgets the service a moment after its owner is gone; a host started before then would
    // be taken for the one that left, at a port where nothing listens any more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (advertisedPort()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return u"Avahi still advertised tarnwick's service 10 s after it quit"_s;
        }
        QThread::msleep(200);
    }
    return std::nullopt;
}

// The one host on the bench's own Avahi daemon, as avahi-browse resolves it:
// =;lo;IPv4;NAME;_pellomark._tcp;local;HOST;127.0.0.1;PORT;"id=…"
std::optional<quint16> HostProcess::advertisedPort()
{
    QProcess browse;
    browse.start(u"avahi-browse"_s, {u"-rpt"_s, u"_pellomark._tcp"_s});
    if (!browse.waitForFinished(5000)) {
        stopChild(browse);
        return std::nullopt;
    }
    for (const QByteArray &line : browse.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() < 9 || fields[0] != "=" || fields[1] != "lo" || fields[2] != "IPv4") {
            continue;
        }
        bool ok = false;
        const uint port = fields[8].toUInt(&ok);
        if (ok && port > 0 && port <= 65535) {
            return quint16(port);
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::bench
