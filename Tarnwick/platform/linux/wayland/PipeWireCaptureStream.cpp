// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/PipeWireCaptureStream.h"

#include "Tarnwick/platform/linux/wayland/PipeWireLog.h"

#include <chrono>

namespace tarnwick {

PipeWireCaptureStream::PipeWireCaptureStream(FrameSize displaySize, std::function<void(QByteArray)> deliverFrame,
                                             std::function<void(QString)> deliverError)
    : m_frameSize(outputFrameSize(displaySize.width, displaySize.height)), m_deliverFrame(std::move(deliverFrame)),
      m_deliverError(std::move(deliverError))
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { takeFrame(); });
}

PipeWireCaptureStream::~PipeWireCaptureStream() = default;

std::optional<QString> PipeWireCaptureStream::open(int remoteFd, quint32 nodeId)
{
    m_stream = std::make_unique<PipeWireStream>(PipeWireStream::Callbacks{
        .sizeChosen = [this](FrameSize size) { useImageSize(size); },
        .changed = [this](const BgraImageView &image,
                          const std::optional<ImageDamage> &damage) { keep(image, damage); },
        .ended = [this](const QString &description) { fail(description); },
    });
    return m_stream->open(remoteFd, nodeId);
}

// A scaled output sends images in its pixels, which are not the display's points.
void PipeWireCaptureStream::useImageSize(FrameSize size)
{
    if (m_encoder && size == m_imageSize) {
        return;
    }
    m_imageSize = size;
    m_encoder = std::make_unique<FrameEncoder>(size, m_frameSize);
    qCDebug(lcPipeWire, "Images of %dx%d become frames of %dx%d", size.width, size.height, m_frameSize.width,
            m_frameSize.height);
}

void PipeWireCaptureStream::keep(const BgraImageView &image, const std::optional<ImageDamage> &damage)
{
    m_newest.keep(image, damage);
    scheduleFrame();
}

// Frames are taken from the event loop, never from inside PipeWire's callbacks.
void PipeWireCaptureStream::scheduleFrame()
{
    if (m_failed || m_frameTimer.isActive()) {
        return;
    }
    if (const std::optional<FramePacer::Clock::duration> delay =
            m_newest.delayBeforeNextFrame(FramePacer::Clock::now())) {
        m_frameTimer.start(std::chrono::ceil<std::chrono::milliseconds>(*delay));
    }
}

void PipeWireCaptureStream::takeFrame()
{
    if (m_failed) {
        return;
    }
    if (const std::optional<NewestFrame::Frame> frame = m_newest.take(FramePacer::Clock::now()); frame && m_encoder) {
        m_lastEncodedDamage = frame->damage;
        if (std::optional<QByteArray> jpeg = m_encoder->encode(frame->image, frame->damage)) {
            m_deliverFrame(*std::move(jpeg));
        }
    }
    scheduleFrame();
}

void PipeWireCaptureStream::fail(const QString &description)
{
    m_failed = true;
    m_frameTimer.stop();
    m_deliverError(description);
}

} // namespace tarnwick
