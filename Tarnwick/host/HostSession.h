// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/common/Clock.h"
#include "Tarnwick/host/RemoteInputInjector.h"
#include "Tarnwick/protocol/Messages.h"
#include "Tarnwick/transport/PeerConnection.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One phone's session, for the life of its authenticated connection: the greeting and the
// control status, the screen capture, frames paced by the phone's acknowledgements, the phone's
// packets, the health check, and a held button let go at the end. It reports what the host
// publishes; the host owns it and lets it go when it ends.
class HostSession final : public QObject {
public:
    // A frame unacknowledged for longer than this ends the session, and so does a send queue that
    // has held more than a frame's bytes for as long: a phone that acknowledges but does not read.
    static constexpr std::chrono::milliseconds acknowledgementTimeout{8000};
    static constexpr qsizetype longestPeerName = 80;
    // Input waits here while it is posted, so that acknowledgements are acted on as they are read;
    // what arrives beyond this is dropped, since a phone that far ahead is no longer being followed.
    static constexpr qsizetype maximumQueuedInput = 256;
    // Posted in turns of this many, with reads in between.
    static constexpr qsizetype inputBatchLength = 32;

    struct Services {
        ScreenCaptureService &screenCapture;
        RemoteInputInjector &injector;
        const Clock &clock;
    };

    // `peer` has finished its handshake; the session takes its callbacks over.
    HostSession(std::unique_ptr<PeerConnection> peer, CaptureDisplay display, Services services,
                QObject *parent = nullptr);
    ~HostSession() override;

    // The capture has started: the desktop is being shared.
    std::function<void()> onStreaming;
    // The phone said its name, already shortened.
    std::function<void(const QString &name)> onPeerNamed;
    // One input message was decoded and handed to the desktop.
    std::function<void()> onInput;
    // The session is over, with the sentence it ended with. The last call the session makes:
    // the receiver may let it go on the spot.
    std::function<void(const QString &message)> onEnded;

    void greet(const DesktopHello &hello);
    void sendControlStatus(const HostControlStatus &status);
    void startCapture();
    // Run every second: drops a phone that has stopped acknowledging or reading, and sends a kept
    // frame that waited for the send queue.
    void checkHealth();
    // The phone has closed its side, though the session may not have read that yet.
    [[nodiscard]] bool hasPeerEnded() const { return m_peer->hasPeerEnded(); }
    // Ends the session with the owner's sentence; onEnded follows during this call.
    void close(const QString &message);

private:
    void handleFrame(const QByteArray &jpeg);
    void sendKeptFrame();
    // More than one frame's bytes still wait to leave; notes since when.
    bool sendQueueIsFull();
    void handlePacket(PacketKind kind, const QByteArray &payload);
    void handleHello(const QByteArray &payload);
    void queueInput(const QByteArray &payload);
    void postQueuedInput();
    void handleClosed(const QString &message);
    void stopCapture();

    std::unique_ptr<PeerConnection> m_peer;
    CaptureDisplay m_display;
    Services m_services;
    std::unique_ptr<ScreenCapture> m_capture;
    // The sending time of the one frame the phone has not acknowledged yet.
    std::optional<Clock::TimePoint> m_frameSentAt;
    // The newest frame captured while another was in flight; it goes out with the acknowledgement,
    // so the phone never keeps a picture older than the screen.
    std::optional<QByteArray> m_keptFrame;
    qsizetype m_lastFrameLength = 0;
    std::optional<Clock::TimePoint> m_sendQueueFullSince;
    QList<QByteArray> m_queuedInput;
    bool m_inputTurnPosted = false;
    bool m_closed = false;
    // For the session's summary in the log.
    qint64 m_framesSent = 0;
    qint64 m_inputsPosted = 0;
    qint64 m_inputsDropped = 0;
};

} // namespace tarnwick
