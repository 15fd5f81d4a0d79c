// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/ChangingScreen.h"
#include "bench/EventLoop.h"

#include "Tarnwick/common/Result.h"

#include <QProcess>

namespace tarnwick::bench {

// The desktop on the Wayland compositor of WAYLAND_DISPLAY, drawn by bench_wayland_desktop as a
// child of the bench and told what to draw on its standard input; what it has shown is read from
// its standard output as the event loop runs. It is stopped by its PID at the latest when this
// object goes.
class WaylandDesktop final : public ChangingScreen {
public:
    explicit WaylandDesktop(QString program);
    ~WaylandDesktop() override;

    // Starts it and waits until the page is shown fullscreen: the output's size, or why not.
    [[nodiscard]] Result<QSize, QString> start(std::chrono::milliseconds timeout);

    // In a new window, which the compositor puts above the others.
    [[nodiscard]] std::optional<QString> raise(std::chrono::milliseconds timeout) override;

    void paintDesktop() override;
    void change(int step) override;
    void blinkCursor(int step) override;
    [[nodiscard]] std::optional<Clock::time_point> shown(int step, std::chrono::milliseconds timeout) override;
    [[nodiscard]] std::optional<QString> failure() const override { return m_failure; }

private:
    void readLines();
    void fail(const QString &description);

    QString m_program;
    QProcess m_process;
    QByteArray m_pending;
    EventWait m_wait;
    std::optional<QSize> m_size;
    qint64 m_readies = 0;
    qint64 m_pagesShown = 0;
    int m_shownStep = 0;
    Clock::time_point m_shownAt;
    std::optional<QString> m_failure;
};

} // namespace tarnwick::bench
