// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/WaylandDesktop.h"

#include "bench/ChildProcess.h"

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick::bench {

namespace {

// How long the compositor may take to show the page afresh.
constexpr auto pageTimeout = 5s;

// steady_clock is CLOCK_MONOTONIC, the clock the client reads.
ChangingScreen::Clock::time_point monotonic(qint64 nanoseconds)
{
    return ChangingScreen::Clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

} // namespace

WaylandDesktop::WaylandDesktop(QString program) : m_program(std::move(program))
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(&m_process, &QProcess::finished, [this](int status) {
        fail(u"bench_wayland_desktop ended with status %1 (its messages are above)"_s.arg(status));
    });
}

WaylandDesktop::~WaylandDesktop()
{
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    m_process.closeWriteChannel();
    stopChild(m_process);
}

Result<QSize, QString> WaylandDesktop::start(std::chrono::milliseconds timeout)
{
    m_process.start(m_program, {});
    if (!m_process.waitForStarted()) {
        return u"%1 did not start: %2"_s.arg(m_program, m_process.errorString());
    }
    if (!m_wait.until([this] { return m_size.has_value() || m_failure.has_value(); }, timeout)) {
        return u"bench_wayland_desktop was not shown fullscreen within %1 s"_s.arg(
            std::chrono::duration<double>(timeout).count());
    }
    if (m_failure) {
        return *m_failure;
    }
    return *m_size;
}

std::optional<QString> WaylandDesktop::raise(std::chrono::milliseconds timeout)
{
    const qint64 seen = m_readies;
    m_process.write("raise\n");
    if (!m_wait.until([&] { return m_readies > seen || m_failure.has_value(); }, timeout)) {
        return u"bench_wayland_desktop's new window was not shown within %1 s"_s.arg(
            std::chrono::duration<double>(timeout).count());
    }
    return m_failure;
}

void WaylandDesktop::paintDesktop()
{
    const qint64 seen = m_pagesShown;
    m_process.write("page\n");
    if (!m_wait.until([&] { return m_pagesShown > seen || m_failure.has_value(); }, pageTimeout)) {
        fail(u"the compositor did not show the page within 5 s"_s);
    }
}

void WaylandDesktop::change(int step)
{
    m_process.write("change " + QByteArray::number(step) + '\n');
}

void WaylandDesktop::blinkCursor(int step)
{
    m_process.write("cursor " + QByteArray::number(step) + '\n');
}

std::optional<ChangingScreen::Clock::time_point> WaylandDesktop::shown(int step, std::chrono::milliseconds timeout)
{
    if (!m_wait.until([&] { return m_shownStep >= step || m_failure.has_value(); }, timeout) || m_failure) {
        return std::nullopt;
    }
    return m_shownAt;
}

// "ready WIDTH HEIGHT", "shown page NANOSECONDS" and "shown STEP NANOSECONDS".
void WaylandDesktop::readLines()
{
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QList<QByteArray> fields = m_pending.left(end).split(' ');
        m_pending.remove(0, end + 1);
        if (fields.size() == 3 && fields[0] == "ready") {
            m_size = QSize(fields[1].toInt(), fields[2].toInt());
            ++m_readies;
        } else if (fields.size() == 3 && fields[0] == "shown" && fields[1] == "page") {
            // Steps after the page count again from 1; those shown before it came first.
            ++m_pagesShown;
            m_shownStep = 0;
        } else if (fields.size() == 3 && fields[0] == "shown") {
            m_shownStep = fields[1].toInt();
            m_shownAt = monotonic(fields[2].toLongLong());
        }
    }
    m_wait.notify();
}

void WaylandDesktop::fail(const QString &description)
{
    if (!m_failure) {
        m_failure = description;
    }
    m_wait.notify();
}

} // namespace tarnwick::bench
