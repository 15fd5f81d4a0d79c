// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/capture/FramePacer.h"
#include "Tarnwick/platform/linux/wayland/BufferOrientation.h"
#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/WaylandShmBuffer.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct wl_shm;
struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;

namespace tarnwick {

// One running capture of one output of a wlroots compositor, living on the capture thread, on a
// connection of its own. Each copy is asked for with damage, so the compositor answers only once
// the output has changed since the last one: a still screen costs nothing. The next copy is asked
// for as soon as a frame is out, so that a changing screen's is there when the pacer allows the
// next frame, rather than a repaint of the compositor's after that; one that comes sooner is held
// until then, the buffer being ours until the next copy is asked for, and what changes meanwhile
// is in the next copy. The compositor draws the pointer in. The compositor also says where the
// output changed, narrowed to the rows that differ from the image before, which goes with the
// image to the encoder; a rotated or flipped output's copy is turned upright first, with its
// damage.
class WlrScreencopyStream : public QObject {
public:
    WlrScreencopyStream(std::function<void(QByteArray)> deliverFrame, std::function<void(QString)> deliverError);
    ~WlrScreencopyStream() override;
    WlrScreencopyStream(const WlrScreencopyStream &) = delete;
    WlrScreencopyStream &operator=(const WlrScreencopyStream &) = delete;

    // On the capture thread: connects to the compositor and asks for the first copy. The
    // failure reads as a sentence for the person; after one the stream does nothing.
    [[nodiscard]] std::optional<QString> open(const QByteArray &waylandDisplayName, const QString &displayID);

    // A copy may fail now and then, as when the output is reconfigured; this many in a row, with
    // no frame between them, end the capture.
    static constexpr int failedCopiesInARow = 3;

    // What the image last handed to the encoder was said to differ in from the one before it.
    [[nodiscard]] const ImageDamage &lastEncodedDamage() const { return m_lastEncodedDamage; }
    // When the pacer counts that image as taken.
    [[nodiscard]] FramePacer::Clock::time_point lastFrameTaken() const { return m_lastFrameTaken; }

private:
    static void onBuffer(void *data, zwlr_screencopy_frame_v1 *frame, std::uint32_t format, std::uint32_t width,
                         std::uint32_t height, std::uint32_t stride);
    static void onFlags(void *data, zwlr_screencopy_frame_v1 *frame, std::uint32_t flags);
    static void onReady(void *data, zwlr_screencopy_frame_v1 *frame, std::uint32_t, std::uint32_t, std::uint32_t);
    static void onFailed(void *data, zwlr_screencopy_frame_v1 *frame);
    static void onDamage(void *data, zwlr_screencopy_frame_v1 *frame, std::uint32_t x, std::uint32_t y,
                         std::uint32_t width, std::uint32_t height);
    static void onBufferDone(void *data, zwlr_screencopy_frame_v1 *frame);

    void scheduleCopy();
    void paced();
    void requestCopy();
    void copyInto(const WaylandShmBuffer::Layout &layout);
    void takeFrame();
    void deliver();
    void checkOutput();
    void endCopy();
    void fail(const QString &description);

    std::function<void(QByteArray)> m_deliverFrame;
    std::function<void(QString)> m_deliverError;
    std::unique_ptr<WaylandConnection> m_connection;
    zwlr_screencopy_manager_v1 *m_manager = nullptr;
    wl_shm *m_shm = nullptr;
    QString m_displayID;
    QSize m_logicalSize;
    zwlr_screencopy_frame_v1 *m_copy = nullptr;
    // The SHM layouts the compositor offered for the copy under way; one that we read is used.
    std::optional<WaylandShmBuffer::Layout> m_offered;
    bool m_yInverted = false;
    int m_copyTransform = 0; // the output's, as the copy under way was sized
    // Copies go into two buffers in turn, so that the image before is there to tell where the
    // next one really changed; each is ours until a copy into it is asked for.
    std::array<std::unique_ptr<WaylandShmBuffer>, 2> m_buffers;
    std::size_t m_copyBuffer = 0; // the one the copy under way or held goes into
    // The one with the image last handed to the encoder, until the encoder starts afresh.
    std::optional<std::size_t> m_lastImageBuffer;
    std::unique_ptr<FrameEncoder> m_encoder;
    FrameSize m_encoderSource;           // the size of the upright images m_encoder takes
    std::vector<std::uint8_t> m_upright; // a copy that is not upright, turned
    BufferOrientation m_lastOrientation; // of the copy last handed to the encoder
    ImageDamage m_copyDamage;            // of the copy under way, in its buffer's pixels as they arrive
    ImageDamage m_lastEncodedDamage;
    bool m_wholeCopyNext = true; // the first copy, one for a new encoder, or one after a failed copy
    // Fires when the copy held may go out and the next be asked for, or when a copy may be asked
    // for again after a failed one. A child, so it moves to the capture thread with the stream.
    QTimer m_pacingTimer{this};
    bool m_holdingCopy = false; // a copy is ready in its buffer, waiting for the pacer
    FramePacer m_pacer;
    FramePacer::Clock::time_point m_lastFrameTaken;
    int m_failedCopies = 0;
    bool m_failed = false;
};

} // namespace tarnwick
