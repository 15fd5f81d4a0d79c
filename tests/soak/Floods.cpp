// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/Floods.h"

#include "Tarnwick/protocol/Messages.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

// Longer than the host's limit of 8 seconds for an unacknowledged frame, and its check once a
// second after that.
constexpr std::chrono::milliseconds inputFloodLasts{10'000};
constexpr std::chrono::milliseconds inputTick{10};
constexpr int inputsPerTick = 50; // 5,000 a second
// Frames kept coming when one arrived in this last stretch of the flood.
constexpr std::chrono::milliseconds lastFrameWithin{3'000};
// How long, once the flood's phone has gone, a host that did not serve the next phone at once is
// given to come back, so that the visits after this one find it free.
constexpr std::chrono::milliseconds recoveryPatience{30'000};

constexpr int floodConnections = 500;
constexpr int floodConnectionsAtOnce = 32;
// The screen changes all the time: a streaming phone waits far less than this between frames.
constexpr double longestGapAllowed = 2.0;
// The whole connection flood, its phone's start included.
constexpr std::chrono::milliseconds connectionFloodLimit{25'000};

// More than the host keeps in their handshakes at once.
constexpr int reconnectingSockets = 10;
constexpr std::chrono::milliseconds silentFor{1'000};
constexpr std::chrono::milliseconds phoneAfter{1'000};
// Connections the sockets had under way when they stopped still reach the host, and may push out
// the next visit's phone before it has sent a byte, as the host rightly does in a crowd: the visit
// ends once they have had time to arrive.
constexpr std::chrono::milliseconds stragglersArrive{1'000};

client::PhoneClient *makeClient(const HostUnderTest &host, const QString &name, QObject *parent)
{
    auto *phone = new client::PhoneClient(client::ConnectOptions{.host = u"127.0.0.1"_s,
                                                                 .port = host.port(),
                                                                 .pairingCode = host.pairingCode(),
                                                                 .name = name,
                                                                 .connectTimeout = servedWithin});
    phone->setParent(parent);
    return phone;
}

QString endOf(const std::optional<client::ClientError> &error)
{
    return error ? error->message : u"the session ended"_s;
}

} // namespace

InputFlood::InputFlood(const HostUnderTest &host)
    : Visit(host), m_client(makeClient(host, u"soak phone with an input flood"_s, this))
{
    m_ticker.setInterval(inputTick);
    makeLimit(m_limit);
    connect(&m_ticker, &QTimer::timeout, this, &InputFlood::sendInputs);
    connect(&m_limit, &QTimer::timeout, this, &InputFlood::endFlood);
    m_client->onHello = [this](const DesktopHello &) {
        m_floodFor.start();
        m_ticker.start();
        m_limit.start(inputFloodLasts);
    };
    m_client->onFrame = [this](const QByteArray &) {
        ++m_frames;
        if (m_floodFor.isValid())
            m_lastFrameAt = secondsOf(m_floodFor);
    };
    m_client->onStatus = [this](const HostControlStatus &status) { m_counted = status.receivedInputCount; };
    m_client->onEnded = [this](const std::optional<client::ClientError> &error) {
        m_ticker.stop();
        m_limit.stop();
        m_sinceLeft.start();
        if (m_outcome) {
            awaitLetGo(m_client->localPort(), [this](bool letGo) {
                if (!letGo) {
                    m_outcome->expected = false;
                    m_outcome->detail +=
                        u"; the host still held its connection %1 s after it ended"_s.arg(secondsOf(letGoWithin));
                }
                serveNextPhone();
            });
            return;
        }
        const QString detail = m_floodFor.isValid()
                                   ? u"dropped %1 s into the flood, after %2 frames and %3 of %4 inputs counted: %5"_s
                                         .arg(secondsOf(m_floodFor), 0, 'f', 1)
                                         .arg(m_frames)
                                         .arg(m_counted)
                                         .arg(m_sent)
                                         .arg(endOf(error))
                                   : u"not served: "_s + endOf(error);
        finishOnceLetGo(m_client->localPort(), {.expected = false, .detail = detail});
    };
}

void InputFlood::start()
{
    m_client->start();
}

void InputFlood::sendInputs()
{
    // Back and forth by a point: the pointer stays where it is.
    for (int index = 0; index < inputsPerTick; ++index, ++m_sent)
        m_client->sendInput({.action = RemoteInput::Action::move, .x = m_sent % 2 == 0 ? 1.0 : -1.0, .y = 0});
}

void InputFlood::endFlood()
{
    m_ticker.stop();
    const double seconds = secondsOf(m_floodFor);
    const bool framesKeptComing = m_frames > 0 && m_lastFrameAt >= seconds - secondsOf(lastFrameWithin);
    m_outcome = Outcome{.expected = framesKeptComing,
                        .detail = u"%1%2 frames, the last %3 s into the %4-s flood; the host counted %5 of %6 inputs"_s
                                      .arg(framesKeptComing ? QString() : u"frames stopped: "_s)
                                      .arg(m_frames)
                                      .arg(m_lastFrameAt, 0, 'f', 1)
                                      .arg(seconds, 0, 'f', 1)
                                      .arg(m_counted)
                                      .arg(m_sent),
                        .figure = double(m_counted) / seconds};
    m_client->finish();
}

void InputFlood::serveNextPhone()
{
    m_next = std::make_unique<PhoneVisit>(host(), PhoneVisitPlan{});
    m_next->onFinished = [this](const Outcome &next) {
        if (!next.expected) {
            // Not from inside the visit that is to be replaced.
            QTimer::singleShot(0, this, &InputFlood::awaitRecovery);
            return;
        }
        m_outcome->detail += u"; the next phone was served at once"_s;
        finish(*m_outcome);
    };
    m_next->start();
}

void InputFlood::awaitRecovery()
{
    m_next = std::make_unique<PhoneVisit>(host(), PhoneVisitPlan{.patience = recoveryPatience});
    m_next->onFinished = [this](const Outcome &next) {
        Outcome outcome = *m_outcome;
        outcome.expected = false;
        outcome.detail += next.expected ? u"; the next phone was not served at once: the host served one only %1 s "
                                          u"after the flood's phone had left"_s.arg(secondsOf(m_sinceLeft), 0, 'f', 1)
                                        : u"; the host served no phone for %1 s after the flood's phone had left"_s.arg(
                                              secondsOf(m_sinceLeft), 0, 'f', 1);
        finish(outcome);
    };
    m_next->start();
}

ConnectionFlood::ConnectionFlood(const HostUnderTest &host)
    : Visit(host), m_client(makeClient(host, u"soak phone beside a connection flood"_s, this))
{
    makeLimit(m_limit);
    connect(&m_limit, &QTimer::timeout, this, &ConnectionFlood::endFlood);
    m_client->onFrame = [this](const QByteArray &) { handleFrame(); };
    m_client->onEnded = [this](const std::optional<client::ClientError> &error) {
        m_limit.stop();
        // No more connections: those still on their way go with this visit.
        m_launched = floodConnections;
        if (m_outcome) {
            finishOnceLetGo(m_client->localPort(), *m_outcome);
            return;
        }
        const QString detail = m_floodFor.isValid() ? u"dropped %1 s into the flood, after %2 of %3 connections: %4"_s
                                                          .arg(secondsOf(m_floodFor), 0, 'f', 1)
                                                          .arg(m_done)
                                                          .arg(floodConnections)
                                                          .arg(endOf(error))
                                                    : u"not served: "_s + endOf(error);
        finishOnceLetGo(m_client->localPort(), {.expected = false, .detail = detail});
    };
}

void ConnectionFlood::start()
{
    m_limit.start(connectionFloodLimit);
    m_client->start();
}

void ConnectionFlood::handleFrame()
{
    if (m_outcome)
        return;
    if (!m_floodFor.isValid()) {
        // The phone streams: now the flood.
        m_floodFor.start();
        m_sinceFrame.start();
        for (int index = 0; index < floodConnectionsAtOnce; ++index)
            launchConnection();
        return;
    }
    m_longestGap = std::max(m_longestGap, secondsOf(m_sinceFrame));
    m_sinceFrame.restart();
    ++m_framesDuringFlood;
    if (m_awaitingFrame)
        endFlood();
}

void ConnectionFlood::launchConnection()
{
    if (m_launched >= floodConnections)
        return;
    ++m_launched;
    auto *socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        ++m_made;
        connectionDone(socket);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { connectionDone(socket); });
    socket->connectToHost(u"127.0.0.1"_s, host().port());
}

void ConnectionFlood::connectionDone(QTcpSocket *socket)
{
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    ++m_done;
    if (m_launched < floodConnections)
        launchConnection();
    else if (m_done == floodConnections)
        endFlood();
}

void ConnectionFlood::endFlood()
{
    if (m_outcome)
        return;
    if (!m_floodFor.isValid()) {
        m_outcome = Outcome{.expected = false,
                            .detail = u"its phone had no frame within %1 s"_s.arg(secondsOf(connectionFloodLimit))};
    } else {
        // The wait since the last frame counts too: frames that stopped for good are the worst gap.
        m_longestGap = std::max(m_longestGap, secondsOf(m_sinceFrame));
        const bool complete = m_done == floodConnections;
        if (!m_awaitingFrame)
            m_answeredIn = secondsOf(m_floodFor);
        // A flood the host answers between two frames is judged by the frame that follows it.
        if (complete && m_framesDuringFlood == 0 && !m_awaitingFrame) {
            m_awaitingFrame = true;
            return;
        }
        const bool streamed = m_framesDuringFlood > 0 && m_longestGap <= longestGapAllowed;
        m_outcome = Outcome{
            .expected = complete && streamed,
            .detail =
                u"%1 of %2 connections made, %3 answered in %4 s; %5 frames meanwhile, at most %6 s apart"_s.arg(m_made)
                    .arg(floodConnections)
                    .arg(m_done)
                    .arg(m_answeredIn, 0, 'f', 1)
                    .arg(m_framesDuringFlood)
                    .arg(m_longestGap, 0, 'f', 2),
            .figure = m_longestGap};
    }
    m_launched = floodConnections;
    m_client->finish();
}

// One silent socket that leaves after a while, or when the host closes it, and comes straight back.
class ReconnectingSilentSockets::Reconnector final : public QObject {
public:
    Reconnector(quint16 port, QObject *parent) : QObject(parent), m_port(port), m_socket(new QTcpSocket(this))
    {
        m_hold.setSingleShot(true);
        m_again.setSingleShot(true);
        connect(m_socket, &QTcpSocket::connected, this, [this] { m_hold.start(silentFor); });
        connect(m_socket, &QTcpSocket::disconnected, this, &Reconnector::leave);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &Reconnector::leave);
        connect(&m_hold, &QTimer::timeout, this, &Reconnector::leave);
        // Not from inside the socket's own signals.
        connect(&m_again, &QTimer::timeout, this, [this] { m_socket->connectToHost(u"127.0.0.1"_s, m_port); });
    }

    void start() { m_again.start(0); }
    void stop()
    {
        m_stopped = true;
        m_hold.stop();
        m_again.stop();
        m_socket->abort();
    }

private:
    void leave()
    {
        m_hold.stop();
        m_socket->abort();
        if (!m_stopped)
            m_again.start(0);
    }

    quint16 m_port;
    QTcpSocket *m_socket;
    QTimer m_hold;
    QTimer m_again;
    bool m_stopped = false;
};

ReconnectingSilentSockets::ReconnectingSilentSockets(const HostUnderTest &host) : Visit(host)
{
    for (int index = 0; index < reconnectingSockets; ++index)
        m_reconnectors.append(new Reconnector(host.port(), this));
    m_phoneAfter.setSingleShot(true);
    connect(&m_phoneAfter, &QTimer::timeout, this, &ReconnectingSilentSockets::startPhone);
}

void ReconnectingSilentSockets::start()
{
    for (Reconnector *reconnector : m_reconnectors)
        reconnector->start();
    m_phoneAfter.start(phoneAfter);
}

void ReconnectingSilentSockets::startPhone()
{
    m_phone = std::make_unique<PhoneVisit>(host(), PhoneVisitPlan{});
    m_phone->onFinished = [this](const Outcome &outcome) {
        for (Reconnector *reconnector : m_reconnectors)
            reconnector->stop();
        QTimer::singleShot(stragglersArrive, this, [this, outcome] {
            finish({.expected = outcome.expected,
                    .detail = u"the phone among %1 reconnecting silent sockets: %2"_s.arg(reconnectingSockets)
                                  .arg(outcome.detail),
                    .figure = outcome.figure});
        });
    };
    m_phone->start();
}

} // namespace tarnwick::soak
