// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A screen as a compositor streams it through PipeWire: a driving video source of BGRx images in
// shared memory with damage metadata, on a PipeWire thread of its own. For the tests of what
// reads such streams.

#include <QList>
#include <QRect>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <array>
#include <cstring>

class PipeWireProducer {
public:
    PipeWireProducer(int width, int height) : m_width(width), m_height(height)
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("producer", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        pw_thread_loop_start(m_loop);
    }

    ~PipeWireProducer()
    {
        pw_thread_loop_stop(m_loop);
        disconnect();
        if (m_core != nullptr)
            pw_core_disconnect(m_core);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }

    PipeWireProducer(const PipeWireProducer &) = delete;
    PipeWireProducer &operator=(const PipeWireProducer &) = delete;

    // Connects to the default daemon and offers the stream; false when PipeWire is not there.
    bool start()
    {
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (m_core != nullptr) {
            m_stream = pw_stream_new(
                m_core, "test screen",
                pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
            static const pw_stream_events events{
                .version = PW_VERSION_STREAM_EVENTS,
                .state_changed = &PipeWireProducer::onStateChanged,
                .param_changed = &PipeWireProducer::onParamChanged,
            };
            pw_stream_add_listener(m_stream, &m_listener, &events, this);
            std::array<std::uint8_t, 1024> storage{};
            spa_pod_builder builder{};
            spa_pod_builder_init(&builder, storage.data(), storage.size());
            spa_rectangle size{quint32(m_width), quint32(m_height)};
            spa_fraction rate{0, 1};
            const auto *format = static_cast<const spa_pod *>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
                SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size,
                SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
            pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                              pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), &format, 1);
        }
        pw_thread_loop_unlock(m_loop);
        return m_core != nullptr;
    }

    // The node a reader opens, once the stream has one.
    [[nodiscard]] quint32 nodeId()
    {
        pw_thread_loop_lock(m_loop);
        const quint32 id = m_stream != nullptr ? pw_stream_get_node_id(m_stream) : PW_ID_ANY;
        pw_thread_loop_unlock(m_loop);
        return id;
    }

    [[nodiscard]] bool isStreaming()
    {
        pw_thread_loop_lock(m_loop);
        const bool streaming = m_streaming;
        pw_thread_loop_unlock(m_loop);
        return streaming;
    }

    // Sends one image of a single colour (0xRRGGBB), damaged all over or not at all; false when no
    // buffer was free.
    bool send(quint32 colour, bool damaged = true)
    {
        return send(colour, damaged ? QList<QRect>{QRect(0, 0, m_width, m_height)} : QList<QRect>{});
    }

    // The same with damage of the given rectangles, as many as fit in the metadata.
    bool send(quint32 colour, const QList<QRect> &damage) { return send(colour, {}, colour, damage); }

    // An image of one colour with a rectangle of another in it, and the damage said.
    bool send(quint32 colour, QRect patch, quint32 patchColour, const QList<QRect> &damage)
    {
        pw_thread_loop_lock(m_loop);
        pw_buffer *buffer = m_stream != nullptr ? pw_stream_dequeue_buffer(m_stream) : nullptr;
        if (buffer != nullptr) {
            spa_buffer &spa = *buffer->buffer;
            auto *pixels = static_cast<quint32 *>(spa.datas[0].data);
            std::fill_n(pixels, std::size_t(m_width) * std::size_t(m_height), colour);
            const QRect painted = patch.intersected(QRect(0, 0, m_width, m_height));
            for (int y = painted.top(); y <= painted.bottom() && !painted.isEmpty(); ++y)
                std::fill_n(pixels + std::size_t(y) * std::size_t(m_width) + painted.left(), painted.width(),
                            patchColour);
            spa.datas[0].chunk->offset = 0;
            spa.datas[0].chunk->stride = m_width * 4;
            spa.datas[0].chunk->size = quint32(m_width * 4 * m_height);
            // Numbered as compositors number theirs, so that the reader sees that none was lost,
            // unless told to leave them all 0 as some do.
            if (auto *header = static_cast<spa_meta_header *>(
                    spa_buffer_find_meta_data(&spa, SPA_META_Header, sizeof(spa_meta_header)))) {
                *header = spa_meta_header{};
                header->seq = m_numbered ? m_sequence++ : 0;
            }
            if (spa_meta *metadata = spa_buffer_find_meta(&spa, SPA_META_VideoDamage)) {
                auto *regions = static_cast<spa_meta_region *>(metadata->data);
                const std::size_t room = metadata->size / sizeof(spa_meta_region);
                std::size_t used = 0;
                for (; used < room && used < std::size_t(damage.size()); ++used) {
                    const QRect &rectangle = damage[qsizetype(used)];
                    regions[used].region = {{rectangle.x(), rectangle.y()},
                                            {quint32(rectangle.width()), quint32(rectangle.height())}};
                }
                if (used < room)
                    regions[used].region = spa_region{}; // the end of the list
            }
            pw_stream_queue_buffer(m_stream, buffer);
        }
        pw_thread_loop_unlock(m_loop);
        return buffer != nullptr;
    }

    // The buffers' numbers stay 0 from here on.
    void numberNothing()
    {
        pw_thread_loop_lock(m_loop);
        m_numbered = false;
        pw_thread_loop_unlock(m_loop);
    }

    // The next image is numbered as if one had been lost on the way.
    void skipSequence()
    {
        pw_thread_loop_lock(m_loop);
        ++m_sequence;
        pw_thread_loop_unlock(m_loop);
    }

    // The source goes away, as when the compositor stops sharing.
    void disconnect()
    {
        pw_thread_loop_lock(m_loop);
        if (m_stream != nullptr) {
            spa_hook_remove(&m_listener);
            pw_stream_destroy(m_stream);
            m_stream = nullptr;
        }
        pw_thread_loop_unlock(m_loop);
    }

private:
    static void onStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *)
    {
        static_cast<PipeWireProducer *>(data)->m_streaming = state == PW_STREAM_STATE_STREAMING;
    }

    static void onParamChanged(void *data, quint32 id, const spa_pod *param)
    {
        auto *self = static_cast<PipeWireProducer *>(data);
        if (param == nullptr || id != SPA_PARAM_Format)
            return;
        std::array<std::uint8_t, 1024> storage{};
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, storage.data(), storage.size());
        const int stride = self->m_width * 4;
        std::array<const spa_pod *, 3> params{
            static_cast<const spa_pod *>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_Int(4),
                SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * self->m_height),
                SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
                SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
            static_cast<const spa_pod *>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
            static_cast<const spa_pod *>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                SPA_POD_Id(SPA_META_VideoDamage), SPA_PARAM_META_size,
                SPA_POD_CHOICE_RANGE_Int(sizeof(spa_meta_region) * 16, sizeof(spa_meta_region),
                                         sizeof(spa_meta_region) * 16))),
        };
        pw_stream_update_params(self->m_stream, params.data(), params.size());
    }

    int m_width;
    int m_height;
    quint64 m_sequence = 0;
    bool m_numbered = true;
    pw_thread_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_stream *m_stream = nullptr;
    spa_hook m_listener{};
    bool m_streaming = false;
};
