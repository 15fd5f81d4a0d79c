// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/HostUnderTest.h"
#include "tests/soak/Tally.h"
#include "tests/soak/Visit.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick::soak {

// Visits one after another, each made and started once the one before has finished, each counted
// in the tally of its kind. A lane whose host has died stops: the visits left would only find it
// gone.
class Lane final : public QObject {
public:
    using MakeVisit = std::function<std::unique_ptr<Visit>()>;

    explicit Lane(const HostUnderTest &host);

    void add(Tally &tally, MakeVisit make);
    // Holds its first visit back for a while, so that another lane's is in place first.
    void setStartDelay(std::chrono::milliseconds delay) { m_startDelay = delay; }
    void start();
    [[nodiscard]] bool isDone() const { return m_done; }
    std::function<void()> onDone;

private:
    struct Step {
        Tally *tally = nullptr;
        MakeVisit make;
    };

    void next();

    const HostUnderTest &m_host;
    std::deque<Step> m_steps;
    std::chrono::milliseconds m_startDelay{0};
    std::unique_ptr<Visit> m_current;
    bool m_done = false;
};

// Runs the lanes side by side until every one is done; false if they were not done in minutes,
// which only a fault of the soak's own can cause, since every visit ends by a limit of its own.
[[nodiscard]] bool runTogether(const std::vector<Lane *> &lanes);

} // namespace tarnwick::soak
