// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/Visit.h"

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

constexpr std::chrono::milliseconds letGoPollInterval{20};

} // namespace

Visit::Visit(const HostUnderTest &host) : m_host(host)
{
    m_clock.start();
    m_letGoPoll.setInterval(letGoPollInterval);
    connect(&m_letGoPoll, &QTimer::timeout, this, &Visit::checkLetGo);
}

void Visit::makeLimit(QTimer &timer)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
}

void Visit::finish(const Outcome &outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    m_letGoPoll.stop();
    if (onFinished)
        onFinished(outcome);
}

void Visit::awaitLetGo(quint16 localPort, std::function<void(bool letGo)> then)
{
    if (m_finished || m_awaitedLetGo)
        return;
    m_awaitedLetGo = AwaitedLetGo{localPort, std::move(then), {}};
    m_awaitedLetGo->since.start();
    m_letGoPoll.start();
    checkLetGo();
}

void Visit::finishOnceLetGo(quint16 localPort, Outcome outcome)
{
    awaitLetGo(localPort, [this, outcome = std::move(outcome)](bool letGo) {
        if (letGo) {
            finish(outcome);
            return;
        }
        Outcome late = outcome;
        late.expected = false;
        late.detail += u"; the host still held the connection %1 s after it ended"_s.arg(secondsOf(letGoWithin));
        finish(late);
    });
}

void Visit::checkLetGo()
{
    const AwaitedLetGo &awaited = *m_awaitedLetGo;
    // A host that is gone holds nothing; that it died is reported on its own.
    if (awaited.localPort == 0 || !m_host.holdsConnectionFrom(awaited.localPort).value_or(false))
        endLetGoWait(true);
    else if (hasLasted(awaited.since, letGoWithin))
        endLetGoWait(false);
}

void Visit::endLetGoWait(bool letGo)
{
    m_letGoPoll.stop();
    const std::function<void(bool)> then = std::move(m_awaitedLetGo->then);
    m_awaitedLetGo.reset();
    then(letGo);
}

} // namespace tarnwick::soak
