// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/CpuSet.h"
#include "bench/EventLoop.h"

#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace tarnwick::bench {

// x11vnc serving an X display at its fair best (the X DAMAGE extension and MIT-SHM,
// as it uses them by default where the server has them), on loopback alone at a free port, with
// bench_vnc_client as its one viewer, which asks for updates continuously and counts them. Both
// are children of the bench, stopped by their PIDs at the latest when this object goes.
class VncPeer {
public:
    // x11vnc's arguments but the port: what the benchmarks' output and README name.
    static const QStringList serverArguments;

    [[nodiscard]] static bool isInstalled();

    // client is bench_vnc_client.
    VncPeer(QString display, QString client);
    ~VncPeer();
    VncPeer(const VncPeer &) = delete;
    VncPeer &operator=(const VncPeer &) = delete;

    // x11vnc, once started, runs on these CPUs alone; its viewer, which is not measured, anywhere.
    void confine(const CpuSet &cpus) { cpus.confine(m_server); }
    // Starts x11vnc, waits until it listens, and connects the viewer, which has its first update
    // by then; why not.
    [[nodiscard]] std::optional<QString> start(std::chrono::milliseconds timeout);

    [[nodiscard]] pid_t serverPid() const { return pid_t(m_server.processId()); }
    [[nodiscard]] pid_t clientPid() const { return pid_t(m_client.processId()); }
    // The updates the viewer has had so far.
    [[nodiscard]] qint64 updates() const { return m_updates; }
    // Why either ended before it was stopped, once one has.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }

private:
    void readServer();
    void readClient();
    void fail(const QString &description);

    QString m_display;
    QString m_clientProgram;
    QProcess m_server;
    QProcess m_client;
    QByteArray m_serverOutput;
    QByteArray m_clientOutput;
    std::optional<quint16> m_port;
    qint64 m_updates = 0;
    bool m_stopping = false;
    std::optional<QString> m_failure;
    EventWait m_wait;
};

} // namespace tarnwick::bench
