// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/PipeWireStream.h"

#include "Tarnwick/platform/linux/wayland/PipeWireLog.h"
#include "Tarnwick/platform/linux/wayland/VideoDamage.h"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Room for the damage of a busy frame; a producer with more rectangles sends their bounds.
constexpr quint32 damageRegions = 16;

// As many as the pacer lets out.
constexpr quint32 framesPerSecond = 15;

QString describeErrno(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The formats taken: four bytes a pixel, blue first, at any size and rate, but no more images a
// second than frames go out: each image costs the compositor a copy of the screen and this side a
// comparison, and the pacer would throw the extra ones away. A compositor that skips an image for
// that sends the newest one when the interval is over.
const spa_pod *enumFormat(spa_pod_builder &builder)
{
    spa_rectangle defaultSize{1920, 1080};
    spa_rectangle smallestSize{1, 1};
    spa_rectangle largestSize{16384, 16384};
    spa_fraction defaultRate{30, 1};
    spa_fraction slowestRate{0, 1};
    spa_fraction fastestRate{1000, 1};
    spa_fraction mostImages{framesPerSecond, 1};
    spa_fraction fewestImages{1, 1};
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallestSize, &largestSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &slowestRate, &fastestRate),
        SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction(&mostImages, &fewestImages, &mostImages)));
}

// Shared memory only, mapped by PipeWire; no GPU buffers.
const spa_pod *sharedMemoryBuffers(spa_pod_builder &builder)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
}

const spa_pod *metadata(spa_pod_builder &builder, spa_meta_type type, int size)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                                   SPA_PARAM_META_type, SPA_POD_Id(type),
                                                                   SPA_PARAM_META_size, SPA_POD_Int(size)));
}

} // namespace

PipeWireStream::PipeWireStream(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

PipeWireStream::~PipeWireStream()
{
    m_notifier.reset();
    if (m_stream != nullptr) {
        spa_hook_remove(&m_streamListener);
        pw_stream_destroy(m_stream);
    }
    if (m_registry != nullptr) {
        spa_hook_remove(&m_registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy *>(m_registry));
    }
    if (m_core != nullptr) {
        spa_hook_remove(&m_coreListener);
        pw_core_disconnect(m_core);
    }
    if (m_context != nullptr) {
        pw_context_destroy(m_context);
    }
    if (m_loop != nullptr) {
        pw_loop_leave(m_loop);
        pw_loop_destroy(m_loop);
    }
}

std::optional<QString> PipeWireStream::open(int remoteFd, quint32 nodeId)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

    m_loop = pw_loop_new(nullptr);
    if (m_loop != nullptr) {
        pw_loop_enter(m_loop);
        m_context = pw_context_new(m_loop, nullptr, 0);
    }
    if (m_context == nullptr) {
        const int error = errno;
        if (remoteFd >= 0) {
            ::close(remoteFd);
        }
        return u"Couldn’t start PipeWire: %1."_s.arg(describeErrno(error));
    }
    // The core owns the descriptor from here on, also when connecting fails.
    m_core = remoteFd >= 0 ? pw_context_connect_fd(m_context, remoteFd, nullptr, 0)
                           : pw_context_connect(m_context, nullptr, 0);
    if (m_core == nullptr) {
        return u"Couldn’t connect to PipeWire: %1."_s.arg(describeErrno(errno));
    }
    static const pw_core_events events{.version = PW_VERSION_CORE_EVENTS, .error = &PipeWireStream::onCoreError};
    pw_core_add_listener(m_core, &m_coreListener, &events, this);
    // The stream only pauses when its source goes; the registry says that the node is gone.
    m_nodeId = nodeId;
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    if (m_registry == nullptr) {
        return u"Couldn’t connect to PipeWire: %1."_s.arg(describeErrno(errno));
    }
    static const pw_registry_events registryEvents{.version = PW_VERSION_REGISTRY_EVENTS,
                                                   .global_remove = &PipeWireStream::onGlobalRemoved};
    pw_registry_add_listener(m_registry, &m_registryListener, &registryEvents, this);

    m_stream = pw_stream_new(m_core, "Tarnwick screen",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (m_stream == nullptr) {
        return u"Couldn’t open the screen’s video stream: %1."_s.arg(describeErrno(errno));
    }
    static const pw_stream_events streamEvents{
        .version = PW_VERSION_STREAM_EVENTS,
        .state_changed = &PipeWireStream::onStateChanged,
        .param_changed = &PipeWireStream::onParamChanged,
        .process = &PipeWireStream::onProcess,
    };
    pw_stream_add_listener(m_stream, &m_streamListener, &streamEvents, this);

    std::array<std::uint8_t, 1024> storage{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage.data(), storage.size());
    std::array<const spa_pod *, 1> params{enumFormat(builder)};
    if (const int result = pw_stream_connect(
            m_stream, PW_DIRECTION_INPUT, nodeId,
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_DONT_RECONNECT),
            params.data(), params.size());
        result < 0) {
        return u"Couldn’t open the screen’s video stream: %1."_s.arg(describeErrno(-result));
    }
    m_notifier = std::make_unique<QSocketNotifier>(pw_loop_get_fd(m_loop), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { iterate(); });
    qCDebug(lcPipeWire, "Reading the video of node %u from %s", nodeId,
            remoteFd >= 0 ? "the remote handed over" : "the default PipeWire daemon");
    iterate();
    return std::nullopt;
}

void PipeWireStream::iterate()
{
    if (m_ended) {
        return;
    }
    if (const int result = pw_loop_iterate(m_loop, 0); result < 0 && result != -EINTR) {
        end(u"PipeWire stopped working: %1."_s.arg(describeErrno(-result)));
    }
}

void PipeWireStream::onCoreError(void *data, quint32 id, int /*seq*/, int res, const char *message)
{
    auto *self = static_cast<PipeWireStream *>(data);
    qCDebug(lcPipeWire, "PipeWire error on object %u: %s (%s)", id, message, std::strerror(-res));
    if (id != PW_ID_CORE) {
        return; // the stream reports its own failures through its state
    }
    self->end(res == -EPIPE ? u"The connection to PipeWire was lost."_s
                            : u"PipeWire stopped working: %1."_s.arg(QString::fromUtf8(message)));
}

void PipeWireStream::onGlobalRemoved(void *data, quint32 id)
{
    auto *self = static_cast<PipeWireStream *>(data);
    if (id == self->m_nodeId) {
        self->end(u"The screen’s video stream ended."_s);
    }
}

void PipeWireStream::onStateChanged(void *data, pw_stream_state old, pw_stream_state state, const char *error)
{
    auto *self = static_cast<PipeWireStream *>(data);
    qCDebug(lcPipeWire, "The video stream went from %s to %s", pw_stream_state_as_string(old),
            pw_stream_state_as_string(state));
    switch (state) {
    case PW_STREAM_STATE_ERROR:
        self->end(u"The screen’s video stream failed: %1."_s.arg(QString::fromUtf8(error != nullptr ? error : "")));
        break;
    case PW_STREAM_STATE_UNCONNECTED: self->end(u"The screen’s video stream ended."_s); break;
    case PW_STREAM_STATE_CONNECTING:
    case PW_STREAM_STATE_PAUSED:
    case PW_STREAM_STATE_STREAMING: break;
    }
}

void PipeWireStream::onParamChanged(void *data, quint32 id, const spa_pod *param)
{
    if (param != nullptr && id == SPA_PARAM_Format) {
        static_cast<PipeWireStream *>(data)->acceptFormat(param);
    }
}

void PipeWireStream::onProcess(void *data)
{
    static_cast<PipeWireStream *>(data)->readBuffers();
}

void PipeWireStream::acceptFormat(const spa_pod *param)
{
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0 ||
        (info.format != SPA_VIDEO_FORMAT_BGRx && info.format != SPA_VIDEO_FORMAT_BGRA) || info.size.width == 0 ||
        info.size.height == 0) {
        end(u"The screen’s video stream has a format Tarnwick can’t read."_s);
        return;
    }
    m_size = {int(info.size.width), int(info.size.height)};
    qCDebug(lcPipeWire, "The video is %s at %dx%d, at most %u/%u images a second",
            info.format == SPA_VIDEO_FORMAT_BGRx ? "BGRx" : "BGRA", m_size.width, m_size.height, info.max_framerate.num,
            info.max_framerate.denom);
    m_damageLost = true;
    m_callbacks.sizeChosen(m_size);

    std::array<std::uint8_t, 1024> storage{};
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage.data(), storage.size());
    std::array<const spa_pod *, 3> params{
        sharedMemoryBuffers(builder),
        metadata(builder, SPA_META_Header, sizeof(spa_meta_header)),
        metadata(builder, SPA_META_VideoDamage, int(sizeof(spa_meta_region) * damageRegions)),
    };
    pw_stream_update_params(m_stream, params.data(), params.size());
}

// Every buffer goes back at once: what is kept of an image is the caller's copy.
void PipeWireStream::readBuffers()
{
    const QSize size(m_size.width, m_size.height);
    while (pw_buffer *buffer = pw_stream_dequeue_buffer(m_stream)) {
        const spa_buffer &spa = *buffer->buffer;
        // The damage is the change since the producer's buffer before, which is only what we read
        // last when no buffer was dropped in between: the buffers' numbers must follow on. A
        // producer that numbers nothing (all zeros) never earns that trust.
        const std::optional<std::uint64_t> sequence = bufferSequence(spa);
        const bool followsOn = sequence && m_lastSequence && *sequence == *m_lastSequence + 1;
        if (sequence && m_lastSequence && !followsOn && *sequence != *m_lastSequence) {
            qCDebug(lcPipeWire, "Buffer %llu came after %llu: its damage is found by comparison",
                    static_cast<unsigned long long>(*sequence), static_cast<unsigned long long>(*m_lastSequence));
        }
        m_lastSequence = sequence;
        if (bufferHoldsImage(spa) && !m_ended) {
            const std::optional<ImageDamage> damage =
                m_damageLost || !followsOn ? std::nullopt : bufferDamage(spa, size);
            if (!damage || !damage->isEmpty()) {
                pass(spa, damage);
            }
        }
        pw_stream_queue_buffer(m_stream, buffer);
    }
}

void PipeWireStream::pass(const spa_buffer &buffer, const std::optional<ImageDamage> &damage)
{
    const spa_data &plane = buffer.datas[0];
    const qsizetype rowBytes = qsizetype(m_size.width) * 4;
    const qsizetype stride = plane.chunk->stride > 0 ? plane.chunk->stride : rowBytes;
    // A producer's promise about its buffer is checked before any pixel is read. A change that is
    // not passed on leaves the next image's damage short of it.
    const qsizetype needed = stride * (m_size.height - 1) + rowBytes;
    m_damageLost = stride < rowBytes || plane.chunk->offset > plane.maxsize ||
                   std::cmp_greater(needed, plane.maxsize - plane.chunk->offset);
    if (!m_damageLost) {
        m_callbacks.changed({.pixels = static_cast<const std::uint8_t *>(plane.data) + plane.chunk->offset,
                             .bytesPerLine = stride,
                             .width = m_size.width,
                             .height = m_size.height},
                            damage);
    }
}

void PipeWireStream::end(const QString &description)
{
    if (std::exchange(m_ended, true)) {
        return;
    }
    qCDebug(lcPipeWire, "The video stream ends: %s", qUtf8Printable(description));
    m_callbacks.ended(description);
}

} // namespace tarnwick
