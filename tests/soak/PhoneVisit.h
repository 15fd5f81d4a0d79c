// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/Visit.h"

#include "client/PhoneClient.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace tarnwick::soak {

// A legitimate phone must be served at once: connected, paired and its first frame in hand this
// soon after it began.
inline constexpr std::chrono::milliseconds servedWithin{2'000};

// What a legitimate phone asks of the host.
struct PhoneVisitPlan {
    int frames = 1;
    // From each attempt's start to the last frame wanted.
    std::chrono::milliseconds framesWithin = servedWithin;
    // How long it tries again, as a phone would, while the host turns it away; none: once.
    std::chrono::milliseconds patience{0};
};

// A legitimate phone: connects with the right code, takes its frames (acknowledging each at
// once), leaves, and waits for the host to let go of it. Figure: seconds from its start to its
// first frame.
class PhoneVisit final : public Visit {
public:
    PhoneVisit(const HostUnderTest &host, PhoneVisitPlan plan);

    void start() override;

private:
    void attempt();
    void handleFrame();
    void handleEnded(const std::optional<client::ClientError> &error);
    void giveUp(const QString &why);

    PhoneVisitPlan m_plan;
    QPointer<client::PhoneClient> m_client;
    QTimer m_framesLimit;
    int m_frames = 0;
    int m_attempts = 0;
    std::optional<double> m_firstFrameAt;
};

} // namespace tarnwick::soak
