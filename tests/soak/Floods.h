// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/PhoneVisit.h"
#include "tests/soak/Visit.h"

#include "client/PhoneClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace tarnwick::soak {

// Floods beside or from a phone.

// A phone that acknowledges every frame at once and sends thousands of input messages a second.
// The host must keep serving it: not drop it, and keep its frames coming to the end of the flood;
// and once it has gone, what it sent must not keep the next phone out: that one must be served at
// once. Figure: input messages the host counted a second, from its control status.
class InputFlood final : public Visit {
public:
    explicit InputFlood(const HostUnderTest &host);
    void start() override;

private:
    void sendInputs();
    void endFlood();
    void serveNextPhone();
    void awaitRecovery();

    client::PhoneClient *m_client;
    QTimer m_ticker;
    QTimer m_limit;
    QElapsedTimer m_floodFor;
    QElapsedTimer m_sinceLeft;
    std::unique_ptr<PhoneVisit> m_next;
    qint64 m_sent = 0;
    qint64 m_counted = 0;
    int m_frames = 0;
    double m_lastFrameAt = 0;
    std::optional<Outcome> m_outcome;
};

// A phone streams while hundreds of TCP connections arrive, many at a time, each closed as soon
// as it is made. The host must keep streaming to the phone. Figure: the longest gap between the
// phone's frames during the flood.
class ConnectionFlood final : public Visit {
public:
    explicit ConnectionFlood(const HostUnderTest &host);
    void start() override;

private:
    void handleFrame();
    void launchConnection();
    void connectionDone(QTcpSocket *socket);
    void endFlood();

    client::PhoneClient *m_client;
    QTimer m_limit;
    QElapsedTimer m_floodFor;
    QElapsedTimer m_sinceFrame;
    int m_launched = 0;
    int m_done = 0;
    int m_made = 0;
    int m_framesDuringFlood = 0;
    // The host answered every connection before a frame came; the next frame decides.
    bool m_awaitingFrame = false;
    double m_answeredIn = 0;
    double m_longestGap = 0;
    std::optional<Outcome> m_outcome;
};

// Silent sockets that keep reconnecting, more at once than the host may hold in their handshakes,
// each leaving after a second and coming straight back; a legitimate phone comes after them. It
// must be served at once. Figure: seconds to the phone's first frame.
class ReconnectingSilentSockets final : public Visit {
public:
    explicit ReconnectingSilentSockets(const HostUnderTest &host);
    void start() override;

private:
    class Reconnector;

    void startPhone();

    QList<Reconnector *> m_reconnectors;
    QTimer m_phoneAfter;
    std::unique_ptr<PhoneVisit> m_phone;
};

} // namespace tarnwick::soak
