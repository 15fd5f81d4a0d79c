// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// wayland_input_log, the fullscreen test client, in a process of its own: what a real application
// on the compositor received, a line an event. Stopped when the test lets it go.

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <csignal>

namespace tarnwick::testing {

class InputLog {
public:
    InputLog()
    {
        m_process.setProgram(QStringLiteral(WAYLAND_INPUT_LOG_PATH));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
            }
        });
        m_process.start();
    }
    ~InputLog()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
            }
            m_process.waitForFinished();
        }
    }
    InputLog(const InputLog &) = delete;
    InputLog &operator=(const InputLog &) = delete;

    // Up and fullscreen at the output's size, with the pointer's and the keyboard's focus.
    [[nodiscard]] bool waitUntilReady(const QString &size, int timeout = 10'000)
    {
        return QTest::qWaitFor([&] { return m_lines.contains(QStringLiteral("ready ") + size); }, timeout);
    }

    // Until the compositor has handed the client a keymap of this layout: a keyboard that has just
    // appeared reaches the client after a round trip of its own, and keys sent before are lost.
    [[nodiscard]] bool waitForKeymap(const QString &layoutName, int timeout = 10'000)
    {
        return QTest::qWaitFor([&] { return m_lines.contains(QStringLiteral("keymap ") + layoutName); }, timeout);
    }

    // Lines since the last clear, leaving out those that say nothing about the input itself.
    [[nodiscard]] QStringList input() const
    {
        QStringList lines;
        for (const QString &line : m_lines) {
            if (!line.startsWith(QStringLiteral("ready ")) && !line.startsWith(QStringLiteral("keymap"))) {
                lines.append(line);
            }
        }
        return lines;
    }
    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    // Changes the colour the client shows.
    void changeColour() { ::kill(pid_t(m_process.processId()), SIGUSR1); }
    // Changes the colour of a small square only, and says only that it changed.
    void changeSquare() { ::kill(pid_t(m_process.processId()), SIGUSR2); }
    static constexpr QRect square{100, 80, 64, 48};

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace tarnwick::testing
