// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace tarnwick {

// An Avahi daemon that a test starts and stops itself, on loopback only. Only for suites run
// with `scripts/with-avahi --bus-only`, whose namespaces keep it off the real network and away
// from the machine's own daemon.
class AvahiDaemon final {
public:
    // With a host name, the daemon announces that one instead of the kernel's.
    explicit AvahiDaemon(QByteArray hostName = {}) : m_hostName(std::move(hostName)) {}
    AvahiDaemon(const AvahiDaemon &) = delete;
    AvahiDaemon &operator=(const AvahiDaemon &) = delete;
    ~AvahiDaemon() { stop(); }

    [[nodiscard]] static bool isolated()
    {
        return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net")) !=
                   QFile::symLinkTarget(QStringLiteral("/proc/1/ns/net")) &&
               qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS") &&
               QDir(QStringLiteral("/run/avahi-daemon")).exists();
    }

    void start()
    {
        if (!isolated())
            qFatal("AvahiDaemon: run this suite with scripts/with-avahi --bus-only");
        QFile config(m_dir.filePath(QStringLiteral("avahi-daemon.conf")));
        if (!config.open(QIODevice::WriteOnly))
            qFatal("AvahiDaemon: cannot write its configuration");
        config.write("[server]\n");
        if (!m_hostName.isEmpty())
            config.write("host-name=" + m_hostName + "\n");
        config.write("use-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
                     "[wide-area]\nenable-wide-area=no\n[publish]\npublish-workstation=no\npublish-hinfo=no\n");
        config.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("avahi-daemon"),
                        {QStringLiteral("-f"), config.fileName(), QStringLiteral("--no-drop-root"),
                         QStringLiteral("--no-chroot"), QStringLiteral("--no-rlimits")});
        if (!m_process.waitForStarted())
            qFatal("AvahiDaemon: avahi-daemon did not start");
    }

    // SIGSTOP makes a daemon that is on the bus but never answers; SIGCONT lets it go on.
    void signal(int signalNumber)
    {
        if (m_process.state() == QProcess::NotRunning || ::kill(pid_t(m_process.processId()), signalNumber) != 0)
            qFatal("AvahiDaemon: cannot signal the daemon");
    }

    // TERM first: the daemon says goodbye on the network before it exits. A stopped daemon
    // would act on it only once continued.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

private:
    QByteArray m_hostName;
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace tarnwick
