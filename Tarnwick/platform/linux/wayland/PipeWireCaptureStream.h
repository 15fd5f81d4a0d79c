// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/capture/NewestFrame.h"
#include "Tarnwick/platform/linux/wayland/PipeWireStream.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One running capture of a screen that a compositor streams through PipeWire, living on the
// capture thread: each changed image is kept, and the newest one is encoded when the pacer
// allows, at most fifteen a second. The frames have the size the rule gives for the display's
// logical size, whatever the pixels of the stream's images.
class PipeWireCaptureStream final : public QObject {
public:
    PipeWireCaptureStream(FrameSize displaySize, std::function<void(QByteArray)> deliverFrame,
                          std::function<void(QString)> deliverError);
    ~PipeWireCaptureStream() override;
    PipeWireCaptureStream(const PipeWireCaptureStream &) = delete;
    PipeWireCaptureStream &operator=(const PipeWireCaptureStream &) = delete;

    // On the capture thread: as PipeWireStream::open.
    [[nodiscard]] std::optional<QString> open(int remoteFd, quint32 nodeId);

    // What the image last handed to the encoder was said to differ in from the one before it.
    [[nodiscard]] const ImageDamage &lastEncodedDamage() const { return m_lastEncodedDamage; }

private:
    void useImageSize(FrameSize size);
    void keep(const BgraImageView &image, const std::optional<ImageDamage> &damage);
    void scheduleFrame();
    void takeFrame();
    void fail(const QString &description);

    FrameSize m_frameSize;
    FrameSize m_imageSize;
    std::function<void(QByteArray)> m_deliverFrame;
    std::function<void(QString)> m_deliverError;
    std::unique_ptr<FrameEncoder> m_encoder;
    NewestFrame m_newest;
    ImageDamage m_lastEncodedDamage;
    QTimer m_frameTimer{this}; // a child, so it moves to the capture thread with the stream
    // Last, so that it goes first: its callbacks reach the members above.
    std::unique_ptr<PipeWireStream> m_stream;
    bool m_failed = false;
};

} // namespace tarnwick
