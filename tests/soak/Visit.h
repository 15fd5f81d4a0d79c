// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/HostUnderTest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick::soak {

// How long the host may take to let go of a connection once it has ended, or to turn a peer away.
inline constexpr std::chrono::milliseconds letGoWithin{3'000};

// Seconds, for reports and limits alike.
[[nodiscard]] inline double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

[[nodiscard]] inline double secondsOf(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

[[nodiscard]] inline bool hasLasted(const QElapsedTimer &timer, std::chrono::milliseconds duration)
{
    return timer.elapsed() >= duration.count();
}

// What one visit found.
struct Outcome {
    bool expected = false;        // the host did what it must
    QString detail;               // what happened, in a few words
    std::optional<double> figure; // the one number of its kind (Tally), if it got that far
};

// One peer's visit to the host, hostile or not, on the event loop: it starts, does its part, and
// finishes once, with what it found, after it has closed everything it opened. Sockets and clients
// are its children, so none of their last signals reaches it while it is destroyed.
class Visit : public QObject {
public:
    explicit Visit(const HostUnderTest &host);

    std::function<void(const Outcome &outcome)> onFinished;

    virtual void start() = 0;

protected:
    [[nodiscard]] const HostUnderTest &host() const { return m_host; }
    [[nodiscard]] double secondsSinceCreated() const { return secondsOf(m_clock); }
    // A single-shot timer for a limit: precise, since a coarse one may fire 5 % early.
    static void makeLimit(QTimer &timer);

    // Reports the outcome; only the first call counts.
    void finish(const Outcome &outcome);
    // A connection that has ended must leave the host too: calls `then` once the host no longer
    // holds the one that came from this local port, or with false once it has held it for
    // letGoWithin. One wait at a time.
    void awaitLetGo(quint16 localPort, std::function<void(bool letGo)> then);
    // Finishes once the host has let go, marking the outcome unexpected if that took too long.
    void finishOnceLetGo(quint16 localPort, Outcome outcome);

private:
    struct AwaitedLetGo {
        quint16 localPort = 0;
        std::function<void(bool letGo)> then;
        QElapsedTimer since;
    };

    void checkLetGo();
    void endLetGoWait(bool letGo);

    const HostUnderTest &m_host;
    QElapsedTimer m_clock;
    QTimer m_letGoPoll;
    std::optional<AwaitedLetGo> m_awaitedLetGo;
    bool m_finished = false;
};

} // namespace tarnwick::soak
