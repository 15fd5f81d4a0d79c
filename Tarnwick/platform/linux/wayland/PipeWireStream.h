// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <pipewire/pipewire.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One PipeWire video stream of a screen, read on the thread that opens it: PipeWire's loop runs
// inside that thread's Qt event loop, so its callbacks run there too and need no locks. It takes
// BGRx or BGRA frames in shared memory only and passes on those that may show a change (the first
// one always), with their damage where the producer's word holds; a still screen costs nothing. The stream ends at most
// once, with a sentence for the person.
class PipeWireStream final : public QObject {
public:
    struct Callbacks {
        // The size of the images to come, in pixels; called again if it changes.
        std::function<void(FrameSize size)> sizeChosen;
        // A new image and where it differs from the one passed on before it, or none when the
        // producer's word cannot be trusted for that; its pixels are the stream's until the call
        // returns.
        std::function<void(const BgraImageView &image, const std::optional<ImageDamage> &damage)> changed;
        std::function<void(const QString &description)> ended;
    };

    explicit PipeWireStream(Callbacks callbacks);
    ~PipeWireStream() override;
    PipeWireStream(const PipeWireStream &) = delete;
    PipeWireStream &operator=(const PipeWireStream &) = delete;

    // Connects to PipeWire (through remoteFd, which the stream then owns, or to the default daemon
    // when it is negative) and opens the node. The failure reads as a sentence for the person.
    [[nodiscard]] std::optional<QString> open(int remoteFd, quint32 nodeId);

private:
    static void onCoreError(void *data, quint32 id, int seq, int res, const char *message);
    static void onGlobalRemoved(void *data, quint32 id);
    static void onStateChanged(void *data, pw_stream_state old, pw_stream_state state, const char *error);
    static void onParamChanged(void *data, quint32 id, const spa_pod *param);
    static void onProcess(void *data);

    void iterate();
    void acceptFormat(const spa_pod *param);
    void readBuffers();
    void pass(const spa_buffer &buffer, const std::optional<ImageDamage> &damage);
    void end(const QString &description);

    Callbacks m_callbacks;
    pw_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_registry *m_registry = nullptr;
    pw_stream *m_stream = nullptr;
    spa_hook m_coreListener{};
    spa_hook m_registryListener{};
    spa_hook m_streamListener{};
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint32 m_nodeId = PW_ID_ANY;
    FrameSize m_size;
    bool m_damageLost = true;                    // the first image, or one after an image that was not passed on
    std::optional<std::uint64_t> m_lastSequence; // of the buffer read last
    bool m_ended = false;
};

} // namespace tarnwick
