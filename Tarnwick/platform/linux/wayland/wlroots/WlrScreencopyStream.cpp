// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreencopyStream.h"

#include "Tarnwick/platform/linux/wayland/BufferOrientation.h"
#include "Tarnwick/platform/linux/wayland/wlroots/CopyChanges.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrCaptureLog.h"

#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Version 2 copies with damage, version 3 lists every buffer type before asking for one.
constexpr std::uint32_t screencopyVersion = 3;
constexpr std::uint32_t copyWithDamageVersion = 2;
constexpr std::uint32_t bufferDoneVersion = 3;

// Blue, green, red and a fourth byte in memory order: what the encoder reads.
bool readable(std::uint32_t format)
{
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}

// The damage of a copy, for the copy turned upright.
ImageDamage upright(const ImageDamage &damage, const BufferOrientation &orientation)
{
    if (damage.isAll()) {
        return ImageDamage::all(orientation.uprightSize());
    }
    ImageDamage turned(orientation.uprightSize());
    for (const QRect &rectangle : damage.rectangles()) {
        turned.add(orientation.upright(rectangle));
    }
    return turned;
}

} // namespace

WlrScreencopyStream::WlrScreencopyStream(std::function<void(QByteArray)> deliverFrame,
                                         std::function<void(QString)> deliverError)
    : m_deliverFrame(std::move(deliverFrame)), m_deliverError(std::move(deliverError))
{
    m_pacingTimer.setSingleShot(true);
    m_pacingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pacingTimer, &QTimer::timeout, this, [this] { paced(); });
}

WlrScreencopyStream::~WlrScreencopyStream()
{
    endCopy();
    m_buffers = {};
    if (m_manager != nullptr) {
        zwlr_screencopy_manager_v1_destroy(m_manager);
    }
    if (m_shm != nullptr) {
        wl_shm_destroy(m_shm);
    }
    if (m_connection) {
        m_connection->flush();
    }
}

std::optional<QString> WlrScreencopyStream::open(const QByteArray &waylandDisplayName, const QString &displayID)
{
    Result<std::unique_ptr<WaylandConnection>, QString> connection = WaylandConnection::open(waylandDisplayName);
    if (!connection) {
        return connection.failure();
    }
    m_connection = std::move(connection).value();
    m_displayID = displayID;
    const std::optional<WaylandOutput> output = m_connection->output(displayID);
    if (!output) {
        return u"The display “%1” isn’t connected."_s.arg(displayID);
    }
    m_manager = static_cast<zwlr_screencopy_manager_v1 *>(
        m_connection->bind(&zwlr_screencopy_manager_v1_interface, screencopyVersion));
    if (m_manager == nullptr) {
        return u"The compositor on “%1” doesn’t let applications copy the screen."_s.arg(m_connection->displayName());
    }
    if (zwlr_screencopy_manager_v1_get_version(m_manager) < copyWithDamageVersion) {
        return u"The compositor on “%1” copies the screen without saying what changed, which capture needs."_s.arg(
            m_connection->displayName());
    }
    m_shm = static_cast<wl_shm *>(m_connection->bind(&wl_shm_interface, 1));
    if (m_shm == nullptr) {
        return u"The compositor on “%1” doesn’t share memory with applications."_s.arg(m_connection->displayName());
    }
    m_logicalSize = output->geometry.logicalFrame().size();
    qCDebug(lcWlrCapture, "Capturing %s (%dx%d points, scale %d) of %s, screencopy version %u",
            qUtf8Printable(displayID), m_logicalSize.width(), m_logicalSize.height(), output->geometry.scale,
            qUtf8Printable(m_connection->displayName()), zwlr_screencopy_manager_v1_get_version(m_manager));
    m_connection->watch([this] { checkOutput(); });
    requestCopy();
    return std::nullopt;
}

// Follows the output after every batch of events: one that is gone or has another size ends the
// capture, since the phone was told the size when it connected.
void WlrScreencopyStream::checkOutput()
{
    if (m_failed) {
        return;
    }
    if (m_connection->hasFailed()) {
        fail(m_connection->lostConnection());
        return;
    }
    const std::optional<WaylandOutput> output = m_connection->output(m_displayID);
    if (!output) {
        fail(u"The display “%1” was disconnected."_s.arg(m_displayID));
    } else if (output->geometry.logicalFrame().size() != m_logicalSize) {
        fail(u"The display “%1” changed its size."_s.arg(m_displayID));
    }
}

// After a failed copy the next is asked for no sooner than the pacer allows a frame.
void WlrScreencopyStream::scheduleCopy()
{
    if (m_failed || m_copy != nullptr || m_pacingTimer.isActive()) {
        return;
    }
    const FramePacer::Clock::duration delay = m_pacer.delayBeforeNextFrame(FramePacer::Clock::now());
    m_pacingTimer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

// Copies are asked for from the event loop, after the events that ended the last one were all
// looked at, so that an output gone or resized meanwhile has ended the capture.
void WlrScreencopyStream::paced()
{
    if (std::exchange(m_holdingCopy, false)) {
        takeFrame();
    }
    requestCopy();
}

void WlrScreencopyStream::requestCopy()
{
    if (m_failed || m_copy != nullptr) {
        return;
    }
    const std::optional<WaylandOutput> output = m_connection->output(m_displayID);
    if (!output) {
        return; // checkOutput() has ended the capture
    }
    static const zwlr_screencopy_frame_v1_listener listener{
        .buffer = onBuffer,
        .flags = onFlags,
        .ready = onReady,
        .failed = onFailed,
        .damage = onDamage,
        .linux_dmabuf = [](void *, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t, std::uint32_t) {},
        .buffer_done = onBufferDone,
    };
    m_offered.reset();
    m_yInverted = false;
    m_copy = zwlr_screencopy_manager_v1_capture_output(m_manager, 1 /* the pointer drawn in */, output->output);
    zwlr_screencopy_frame_v1_add_listener(m_copy, &listener, this);
    m_connection->flush();
}

void WlrScreencopyStream::onBuffer(void *data, zwlr_screencopy_frame_v1 *frame, std::uint32_t format,
                                   std::uint32_t width, std::uint32_t height, std::uint32_t stride)
{
    auto *stream = static_cast<WlrScreencopyStream *>(data);
    if (readable(format) && !stream->m_offered) {
        stream->m_offered = WaylandShmBuffer::Layout{format, int(width), int(height), int(stride)};
    }
    // Before version 3 this one event is all the compositor says about the buffer.
    if (zwlr_screencopy_frame_v1_get_version(frame) < bufferDoneVersion) {
        onBufferDone(data, frame);
    }
}

void WlrScreencopyStream::onBufferDone(void *data, zwlr_screencopy_frame_v1 *)
{
    auto *stream = static_cast<WlrScreencopyStream *>(data);
    if (!stream->m_offered) {
        stream->fail(u"The compositor offers the screen only in pixel formats Tarnwick can’t read."_s);
        return;
    }
    stream->copyInto(*stream->m_offered);
}

void WlrScreencopyStream::copyInto(const WaylandShmBuffer::Layout &layout)
{
    if (std::any_of(m_buffers.cbegin(), m_buffers.cend(), [&](const std::unique_ptr<WaylandShmBuffer> &buffer) {
            return buffer && buffer->layout() != layout;
        })) {
        m_buffers = {};
        m_lastImageBuffer.reset();
    }
    m_copyBuffer = m_lastImageBuffer == std::size_t{0} ? 1 : 0;
    std::unique_ptr<WaylandShmBuffer> &into = m_buffers[m_copyBuffer];
    if (!into) {
        Result<std::unique_ptr<WaylandShmBuffer>, QString> buffer = WaylandShmBuffer::create(m_shm, layout);
        if (!buffer) {
            fail(buffer.failure());
            return;
        }
        into = std::move(buffer).value();
    }
    // The transform as it is when the compositor sizes the buffer, which is what the copy follows.
    const std::optional<WaylandOutput> output = m_connection->output(m_displayID);
    m_copyTransform = output ? output->geometry.transform : 0;
    const QSize shown = BufferOrientation(m_copyTransform, false, QSize(layout.width, layout.height)).uprightSize();
    const FrameSize pixels{shown.width(), shown.height()};
    if (!m_encoder || m_encoderSource != pixels) {
        // Pixels of a scaled output are more than its points; the frame has the points' size.
        m_encoder =
            std::make_unique<FrameEncoder>(pixels, outputFrameSize(m_logicalSize.width(), m_logicalSize.height()));
        m_encoderSource = pixels;
        m_wholeCopyNext = true;
        m_lastImageBuffer.reset();
        qCDebug(lcWlrCapture,
                "Copies of %s are %dx%d pixels, stride %d, shm format %#x, transform %d, sent as %dx%d frames",
                qUtf8Printable(m_displayID), layout.width, layout.height, layout.stride, layout.format, m_copyTransform,
                m_encoder->outputSize().width, m_encoder->outputSize().height);
    }
    const QSize size(layout.width, layout.height);
    m_copyDamage = m_wholeCopyNext ? ImageDamage::all(size) : ImageDamage(size);
    zwlr_screencopy_frame_v1_copy_with_damage(m_copy, into->buffer());
    m_connection->flush();
}

void WlrScreencopyStream::onFlags(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t flags)
{
    static_cast<WlrScreencopyStream *>(data)->m_yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

// The boxes that changed since the last copy, in the pixels of the output's buffer, which are
// the copy's whatever the output's transform and scale: the compositor copies its buffer as it is,
// and the copy is turned upright with its damage afterwards.
void WlrScreencopyStream::onDamage(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t x, std::uint32_t y,
                                   std::uint32_t width, std::uint32_t height)
{
    auto *stream = static_cast<WlrScreencopyStream *>(data);
    const QSize size = stream->m_copyDamage.imageSize();
    // Clipped before it becomes an int: the numbers are the compositor's.
    const auto clip = [](std::uint64_t value, int end) {
        return int(std::min<std::uint64_t>(value, std::uint64_t(end)));
    };
    const int left = clip(x, size.width());
    const int top = clip(y, size.height());
    stream->m_copyDamage.add(QRect(left, top, clip(std::uint64_t(x) + width, size.width()) - left,
                                   clip(std::uint64_t(y) + height, size.height()) - top));
}

void WlrScreencopyStream::onReady(void *data, zwlr_screencopy_frame_v1 *, std::uint32_t, std::uint32_t, std::uint32_t)
{
    auto *stream = static_cast<WlrScreencopyStream *>(data);
    stream->endCopy();
    stream->m_failedCopies = 0;
    // A change on a still screen goes out at once; on a changing one the copy waits its turn.
    const FramePacer::Clock::duration delay = stream->m_pacer.delayBeforeNextFrame(FramePacer::Clock::now());
    if (delay == FramePacer::Clock::duration::zero()) {
        stream->takeFrame();
    } else {
        stream->m_holdingCopy = true;
    }
    stream->m_pacingTimer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void WlrScreencopyStream::onFailed(void *data, zwlr_screencopy_frame_v1 *)
{
    auto *stream = static_cast<WlrScreencopyStream *>(data);
    stream->endCopy();
    stream->m_wholeCopyNext = true; // what it said had changed is not in any image
    if (++stream->m_failedCopies >= failedCopiesInARow) {
        stream->fail(u"The compositor stopped copying the display “%1”."_s.arg(stream->m_displayID));
        return;
    }
    qCDebug(lcWlrCapture, "A copy of %s failed; asking again", qUtf8Printable(stream->m_displayID));
    stream->scheduleCopy();
}

void WlrScreencopyStream::takeFrame()
{
    m_lastFrameTaken = FramePacer::Clock::now();
    m_pacer.frameTaken(m_lastFrameTaken);
    deliver();
}

void WlrScreencopyStream::deliver()
{
    const WaylandShmBuffer &copy = *m_buffers[m_copyBuffer];
    const WaylandShmBuffer::Layout &layout = copy.layout();
    const QSize size(layout.width, layout.height);
    const BufferOrientation orientation(m_copyTransform, m_yInverted, size);
    BgraImageView image{
        .pixels = copy.pixels(), .bytesPerLine = layout.stride, .width = layout.width, .height = layout.height};
    ImageDamage damage = m_copyDamage;
    if (m_lastImageBuffer && orientation == m_lastOrientation) {
        // Compared as the copies lie in memory, which one that came upside down has the other way up.
        const BufferOrientation asCopied(0, m_yInverted, size);
        const CopyPair copies{
            .before = m_buffers[*m_lastImageBuffer]->pixels(), .after = copy.pixels(), .bytesPerLine = layout.stride};
        damage = upright(changedWithin(upright(damage, asCopied), copies), asCopied);
    }
    m_lastEncodedDamage = upright(damage, orientation);
    // Turned another way than the image before, the kept image is wrong everywhere.
    if (orientation != m_lastOrientation) {
        m_lastEncodedDamage.addAll();
        m_lastOrientation = orientation;
    }
    if (!orientation.isUpright()) {
        // Only what changed is turned: the rest of the kept image is the last copy's already.
        const QSize shown = orientation.uprightSize();
        const qsizetype bytesPerLine = qsizetype(shown.width()) * 4;
        m_upright.resize(std::size_t(bytesPerLine) * std::size_t(shown.height()));
        for (const QRect &rectangle : m_lastEncodedDamage.rectangles()) {
            orientation.turn(copy.pixels(), layout.stride, m_upright.data(), bytesPerLine, rectangle);
        }
        image = {
            .pixels = m_upright.data(), .bytesPerLine = bytesPerLine, .width = shown.width(), .height = shown.height()};
    }
    m_wholeCopyNext = false;
    m_lastImageBuffer = m_copyBuffer;
    if (std::optional<QByteArray> jpeg = m_encoder->encode(image, m_lastEncodedDamage)) {
        m_deliverFrame(*std::move(jpeg));
    }
}

void WlrScreencopyStream::endCopy()
{
    if (m_copy != nullptr) {
        zwlr_screencopy_frame_v1_destroy(std::exchange(m_copy, nullptr));
    }
}

void WlrScreencopyStream::fail(const QString &description)
{
    m_failed = true;
    m_pacingTimer.stop();
    m_holdingCopy = false;
    endCopy();
    m_deliverError(description);
}

} // namespace tarnwick
