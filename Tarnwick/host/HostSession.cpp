// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/HostSession.h"

#include "Tarnwick/common/Text.h"
#include "Tarnwick/host/HostLog.h"
#include "Tarnwick/host/HostSentences.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tarnwick {

HostSession::HostSession(std::unique_ptr<PeerConnection> peer, CaptureDisplay display, Services services,
                         QObject *parent)
    : QObject(parent), m_peer(std::move(peer)), m_display(std::move(display)), m_services(services)
{
    // The session owns the peer, so the peer's callbacks never outlive it.
    m_peer->onReady = nullptr;
    m_peer->onPacket = [this](PacketKind kind, const QByteArray &payload) { handlePacket(kind, payload); };
    m_peer->onClose = [this](const QString &message) { handleClosed(message); };
}

HostSession::~HostSession()
{
    stopCapture();
}

void HostSession::greet(const DesktopHello &hello)
{
    if (const EncodedMessage encoded = hello.encode())
        m_peer->send(PacketKind::hello, encoded.value());
}

void HostSession::sendControlStatus(const HostControlStatus &status)
{
    if (const EncodedMessage encoded = status.encode())
        m_peer->send(PacketKind::status, encoded.value());
}

void HostSession::startCapture()
{
    m_capture = m_services.screenCapture.makeScreenCapture();
    const QPointer<HostSession> self(this);
    m_capture->onFrame = [self](const QByteArray &jpeg) {
        if (self)
            self->handleFrame(jpeg);
    };
    m_capture->onError = [self](const QString &description) {
        if (self)
            self->close(sessionClose::captureStopped + description);
    };

    const QPointer<ScreenCapture> capture(m_capture.get());
    m_capture->start(m_display.displayID, [self, capture](const std::optional<QString> &failure) {
        if (failure) {
            if (self)
                self->close(sessionClose::captureFailed + *failure);
            return;
        }
        // The phone may have left while the capture was starting.
        if (self && !self->m_closed)
            self->onStreaming();
        else if (capture)
            capture->stop();
    });
}

void HostSession::handleFrame(const QByteArray &jpeg)
{
    m_keptFrame = jpeg;
    sendKeptFrame();
}

void HostSession::sendKeptFrame()
{
    // One frame in flight: the phone's acknowledgements set the pace, and the send queue holds
    // at most about one frame, whatever the phone acknowledges.
    if (!m_keptFrame || m_frameSentAt || sendQueueIsFull())
        return;
    m_frameSentAt = m_services.clock.now();
    const QByteArray jpeg = *std::exchange(m_keptFrame, std::nullopt);
    m_lastFrameLength = jpeg.size();
    ++m_framesSent;
    m_peer->send(PacketKind::frame, jpeg);
}

bool HostSession::sendQueueIsFull()
{
    const qsizetype frameLength = std::max(m_lastFrameLength, m_keptFrame ? m_keptFrame->size() : 0);
    if (m_peer->queuedByteCount() <= frameLength) {
        m_sendQueueFullSince.reset();
        return false;
    }
    if (!m_sendQueueFullSince)
        m_sendQueueFullSince = m_services.clock.now();
    return true;
}

void HostSession::handlePacket(PacketKind kind, const QByteArray &payload)
{
    switch (kind) {
    case PacketKind::frameAcknowledgement:
        m_frameSentAt.reset();
        sendKeptFrame();
        return;
    case PacketKind::hello: handleHello(payload); return;
    case PacketKind::input: queueInput(payload); return;
    case PacketKind::frame:
    case PacketKind::status: return;
    }
}

void HostSession::handleHello(const QByteArray &payload)
{
    const std::optional<DesktopHello> hello =
        payload.size() <= maximumHelloPayloadLength ? DesktopHello::decode(payload) : std::nullopt;
    if (!hello || hello->version != protocolVersion) {
        if (hello)
            qCDebug(lcHost, "The phone speaks version %lld, not %lld", qlonglong(hello->version),
                    qlonglong(protocolVersion));
        else
            qCDebug(lcHost, "The phone's hello is unreadable or over %lld bytes", qlonglong(maximumHelloPayloadLength));
        close(sessionClose::incompatible);
        return;
    }
    const QString name = firstCharacters(hello->name, longestPeerName);
    qCDebug(lcHost, "The phone speaks version %lld and says it is \"%s\"", qlonglong(hello->version),
            qUtf8Printable(name));
    onPeerNamed(name);
}

void HostSession::queueInput(const QByteArray &payload)
{
    if (payload.size() > maximumInputPayloadLength || m_queuedInput.size() >= maximumQueuedInput) {
        ++m_inputsDropped;
        return;
    }
    m_queuedInput.append(payload);
    if (m_inputTurnPosted)
        return;
    m_inputTurnPosted = true;
    QMetaObject::invokeMethod(this, &HostSession::postQueuedInput, Qt::QueuedConnection);
}

void HostSession::postQueuedInput()
{
    m_inputTurnPosted = false;
    const QPointer<HostSession> self(this);
    for (qsizetype posted = 0; posted < inputBatchLength && !m_queuedInput.isEmpty(); ++posted) {
        const std::optional<RemoteInput> input = RemoteInput::decode(m_queuedInput.takeFirst());
        if (!input) {
            ++m_inputsDropped;
            continue;
        }
        ++m_inputsPosted;
        m_services.injector.injectInput(*input, m_display.displayID);
        onInput();
        // The host may have ended the session in answer.
        if (!self || m_closed)
            return;
    }
    if (!m_queuedInput.isEmpty()) {
        m_inputTurnPosted = true;
        QMetaObject::invokeMethod(this, &HostSession::postQueuedInput, Qt::QueuedConnection);
    }
}

void HostSession::checkHealth()
{
    const Clock::TimePoint now = m_services.clock.now();
    const bool queueFull = sendQueueIsFull();
    const bool unacknowledged = m_frameSentAt && now - *m_frameSentAt > acknowledgementTimeout;
    if (unacknowledged || (queueFull && now - *m_sendQueueFullSince > acknowledgementTimeout)) {
        qCDebug(lcHost, "The phone %s for %lld s", unacknowledged ? "acknowledged no frame" : "read nothing sent",
                qlonglong(acknowledgementTimeout.count() / 1000));
        close(sessionClose::stoppedResponding);
        return;
    }
    sendKeptFrame();
}

void HostSession::close(const QString &message)
{
    m_peer->close(message);
}

void HostSession::handleClosed(const QString &message)
{
    qCDebug(lcHost, "Session over (frames sent: %lld, inputs posted: %lld, inputs dropped: %lld): %s",
            qlonglong(m_framesSent), qlonglong(m_inputsPosted), qlonglong(m_inputsDropped), qUtf8Printable(message));
    m_closed = true;
    m_queuedInput.clear();
    stopCapture();
    // A drag in progress must not leave the button pressed once the phone is gone.
    m_services.injector.releaseHeldMouseButton();
    onEnded(message);
}

void HostSession::stopCapture()
{
    std::unique_ptr<ScreenCapture> capture = std::move(m_capture);
    m_frameSentAt.reset();
    m_keptFrame.reset();
    if (!capture)
        return;
    // Cleared before the stop is even asked for: nothing of the old capture reaches us again.
    capture->onFrame = nullptr;
    capture->onError = nullptr;
    capture->stop();
    // Not deleted here: this may run inside one of the capture's own deliveries.
    capture.release()->deleteLater();
}

} // namespace tarnwick
