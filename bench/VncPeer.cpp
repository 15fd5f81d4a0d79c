// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/VncPeer.h"

#include "bench/ChildProcess.h"

#include <QStandardPaths>
#include <QTcpServer>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

namespace {

// A port nobody listens on now, on loopback; x11vnc takes it a moment later.
std::optional<quint16> freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return std::nullopt;
    }
    return probe.serverPort();
}

} // namespace

// Loopback alone, no password (nothing but our viewer on this machine can reach it), quiet, and
// its defaults otherwise: they are its best for small changes (DAMAGE, MIT-SHM, polling every
// 20 ms, naps when the screen is still).
const QStringList VncPeer::serverArguments{u"-localhost"_s, u"-nopw"_s, u"-quiet"_s, u"-forever"_s, u"-xdamage"_s};

bool VncPeer::isInstalled()
{
    return !QStandardPaths::findExecutable(u"x11vnc"_s).isEmpty();
}

VncPeer::VncPeer(QString display, QString client) : m_display(std::move(display)), m_clientProgram(std::move(client))
{
    // x11vnc talks on standard error even when quiet: what it said is shown only should it fail.
    m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_server, &QProcess::readyReadStandardOutput, [this] { readServer(); });
    QObject::connect(&m_client, &QProcess::readyReadStandardOutput, [this] { readClient(); });
    QObject::connect(&m_server, &QProcess::finished, [this](int status) {
        fail(u"x11vnc ended with status %1, saying: %2"_s.arg(status).arg(
            QString::fromLocal8Bit(m_server.readAllStandardError().right(2000)).trimmed()));
    });
    QObject::connect(&m_client, &QProcess::finished, [this](int status) {
        fail(u"bench_vnc_client ended with status %1 (its messages are above)"_s.arg(status));
    });
}

VncPeer::~VncPeer()
{
    m_stopping = true;
    QObject::disconnect(&m_server, nullptr, nullptr, nullptr);
    QObject::disconnect(&m_client, nullptr, nullptr, nullptr);
    stopChild(m_client);
    stopChild(m_server);
}

std::optional<QString> VncPeer::start(std::chrono::milliseconds timeout)
{
    const std::optional<quint16> port = freePort();
    if (!port) {
        return u"no free port on loopback for x11vnc"_s;
    }
    m_server.start(u"x11vnc"_s,
                   QStringList{u"-display"_s, m_display, u"-rfbport"_s, QString::number(*port)} + serverArguments);
    if (!m_server.waitForStarted()) {
        return u"x11vnc did not start: %1"_s.arg(m_server.errorString());
    }
    // It says "PORT=N" once it listens.
    if (!m_wait.until([this] { return m_port.has_value() || m_failure.has_value(); }, timeout) || m_failure) {
        return m_failure.value_or(
            u"x11vnc was not listening within %1 s"_s.arg(std::chrono::duration<double>(timeout).count()));
    }
    m_client.start(m_clientProgram, {QString::number(*m_port)});
    if (!m_client.waitForStarted()) {
        return u"%1 did not start: %2"_s.arg(m_clientProgram, m_client.errorString());
    }
    if (!m_wait.until([this] { return m_updates > 0 || m_failure.has_value(); }, timeout) || m_failure) {
        return m_failure.value_or(u"bench_vnc_client had no update from x11vnc within %1 s"_s.arg(
            std::chrono::duration<double>(timeout).count()));
    }
    return std::nullopt;
}

void VncPeer::readServer()
{
    m_serverOutput += m_server.readAllStandardOutput();
    for (qsizetype end = m_serverOutput.indexOf('\n'); end >= 0; end = m_serverOutput.indexOf('\n')) {
        const QByteArray line = m_serverOutput.left(end).trimmed();
        m_serverOutput.remove(0, end + 1);
        bool ok = false;
        const uint port = line.startsWith("PORT=") ? line.mid(5).toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535) {
            m_port = quint16(port);
        }
    }
    m_wait.notify();
}

// "update COUNT" after each update.
void VncPeer::readClient()
{
    m_clientOutput += m_client.readAllStandardOutput();
    for (qsizetype end = m_clientOutput.indexOf('\n'); end >= 0; end = m_clientOutput.indexOf('\n')) {
        const QList<QByteArray> fields = m_clientOutput.left(end).split(' ');
        m_clientOutput.remove(0, end + 1);
        if (fields.size() == 2 && fields[0] == "update") {
            m_updates = fields[1].toLongLong();
        }
    }
    m_wait.notify();
}

void VncPeer::fail(const QString &description)
{
    if (!m_stopping && !m_failure) {
        m_failure = description;
    }
    m_wait.notify();
}

} // namespace tarnwick::bench
