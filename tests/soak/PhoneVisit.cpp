// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/PhoneVisit.h"

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

constexpr std::chrono::milliseconds retryAfter{100};

} // namespace

PhoneVisit::PhoneVisit(const HostUnderTest &host, PhoneVisitPlan plan) : Visit(host), m_plan(plan)
{
    makeLimit(m_framesLimit);
    connect(&m_framesLimit, &QTimer::timeout, this, [this] {
        giveUp(u"%1 of %2 frames within %3 s"_s.arg(m_frames).arg(m_plan.frames).arg(secondsOf(m_plan.framesWithin)));
    });
}

void PhoneVisit::start()
{
    attempt();
}

void PhoneVisit::attempt()
{
    ++m_attempts;
    m_client = new client::PhoneClient(client::ConnectOptions{.host = u"127.0.0.1"_s,
                                                              .port = host().port(),
                                                              .pairingCode = host().pairingCode(),
                                                              .name = u"soak phone"_s,
                                                              .connectTimeout = m_plan.framesWithin});
    m_client->setParent(this);
    m_client->onFrame = [this](const QByteArray &) { handleFrame(); };
    m_client->onEnded = [this](const std::optional<client::ClientError> &error) { handleEnded(error); };
    m_framesLimit.start(m_plan.framesWithin);
    m_client->start();
}

void PhoneVisit::handleFrame()
{
    if (!m_firstFrameAt)
        m_firstFrameAt = secondsSinceCreated();
    if (++m_frames == m_plan.frames) {
        m_framesLimit.stop();
        m_client->finish();
    }
}

void PhoneVisit::handleEnded(const std::optional<client::ClientError> &error)
{
    m_framesLimit.stop();
    const quint16 port = m_client->localPort();
    m_client->deleteLater();
    if (!error && m_frames >= m_plan.frames) {
        const QString waited = m_attempts > 1 ? u", after %1 attempts"_s.arg(m_attempts) : QString();
        finishOnceLetGo(port,
                        {.expected = true,
                         .detail = u"served: first frame after %1 s%2"_s.arg(*m_firstFrameAt, 0, 'f', 2).arg(waited),
                         .figure = m_firstFrameAt});
        return;
    }
    // Turned away before it was in: a host busy with another connection refuses the handshake.
    const bool refused = error && error->kind == client::ClientError::Kind::handshakeFailed && m_frames == 0;
    if (refused && secondsSinceCreated() + secondsOf(retryAfter) < secondsOf(m_plan.patience)) {
        QTimer::singleShot(retryAfter, this, &PhoneVisit::attempt);
        return;
    }
    const QString reason = error ? error->message : u"the session ended"_s;
    const QString tries =
        m_attempts > 1 ? u" (%1 attempts in %2 s)"_s.arg(m_attempts).arg(secondsSinceCreated(), 0, 'f', 1) : QString();
    finishOnceLetGo(
        port,
        {.expected = false,
         .detail = u"not served: %1 of %2 frames, then %3%4"_s.arg(m_frames).arg(m_plan.frames).arg(reason, tries)});
}

void PhoneVisit::giveUp(const QString &why)
{
    if (!m_client)
        return;
    const quint16 port = m_client->localPort();
    // Called by our own timer, never from inside the client: it can go at once, and its socket with it.
    delete m_client;
    finishOnceLetGo(port, {.expected = false, .detail = u"not served: "_s + why});
}

} // namespace tarnwick::soak
