// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/Lane.h"

#include "bench/EventLoop.h"

#include <QTimer>

#include <algorithm>

namespace tarnwick::soak {

Lane::Lane(const HostUnderTest &host) : m_host(host) {}

void Lane::add(Tally &tally, MakeVisit make)
{
    m_steps.push_back({&tally, std::move(make)});
}

void Lane::start()
{
    if (m_startDelay.count() > 0)
        QTimer::singleShot(m_startDelay, this, &Lane::next);
    else
        next();
}

void Lane::next()
{
    // The visit that just finished called us from its own callback: it goes only now.
    m_current.reset();
    if (m_steps.empty() || !m_host.isAlive()) {
        m_done = true;
        if (onDone)
            onDone();
        return;
    }
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    m_current = step.make();
    m_current->onFinished = [this, tally = step.tally](const Outcome &outcome) {
        tally->add(outcome);
        QTimer::singleShot(0, this, &Lane::next);
    };
    m_current->start();
}

bool runTogether(const std::vector<Lane *> &lanes)
{
    bench::EventWait wait;
    for (Lane *lane : lanes) {
        lane->onDone = [&wait] { wait.notify(); };
        lane->start();
    }
    const bool done = wait.until(
        [&lanes] { return std::all_of(lanes.begin(), lanes.end(), [](const Lane *lane) { return lane->isDone(); }); },
        std::chrono::minutes(10));
    for (Lane *lane : lanes)
        lane->onDone = nullptr;
    return done;
}

} // namespace tarnwick::soak
