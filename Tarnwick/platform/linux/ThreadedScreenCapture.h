// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCapture.h"

#include <QByteArray>
#include <QThread>

#include <functional>
#include <optional>
#include <utility>

namespace tarnwick {

// A capture whose stream runs on the capture thread "Pellomark.capture", with its own connection
// to the display server; this object and its callbacks stay on the main thread. A Stream is a
// QObject made with the two delivery functions, opened on the capture thread with
// open(displayName, displayID), which answers the failure as a sentence for the person, and
// deleted there at the stop.
template <class Stream>
class ThreadedScreenCapture final : public ScreenCapture {
public:
    // displayName as the session's environment gives it; empty means this session's.
    explicit ThreadedScreenCapture(QByteArray displayName = {}) : m_displayName(std::move(displayName))
    {
        m_thread.setObjectName(QStringLiteral("Pellomark.capture"));
    }
    ~ThreadedScreenCapture() override
    {
        stop();
        // The stream's deferred deletion still runs as the thread finishes. Waiting here also keeps
        // this object alive while the thread may still post to it; what it posted dies with it.
        m_thread.quit();
        m_thread.wait();
    }
    ThreadedScreenCapture(const ThreadedScreenCapture &) = delete;
    ThreadedScreenCapture &operator=(const ThreadedScreenCapture &) = delete;

    void start(const QString &displayID, StartCompletion completion) override
    {
        if (m_stream != nullptr) {
            postStarted(std::move(completion), QStringLiteral("The screen is already being captured."));
            return;
        }
        const Run run = beginRun();
        if (!m_thread.isRunning()) {
            m_thread.start(QThread::TimeCriticalPriority);
        }
        auto *stream = new Stream([this, run](QByteArray jpeg) { postFrame(run, std::move(jpeg)); },
                                  [this, run](QString description) { postError(run, std::move(description)); });
        stream->moveToThread(&m_thread);
        m_stream = stream;
        // A start that fails leaves no stream behind, unless a stop or another start came first.
        StartCompletion finish = [this, run, completion = std::move(completion)](std::optional<QString> failure) {
            if (failure && isCurrent(run)) {
                stop();
            }
            completion(std::move(failure));
        };
        QMetaObject::invokeMethod(
            stream,
            [this, stream, name = m_displayName, displayID, finish = std::move(finish)]() mutable {
                postStarted(std::move(finish), stream->open(name, displayID));
            },
            Qt::QueuedConnection);
    }

    void stop() override
    {
        Stream *stream = std::exchange(m_stream, nullptr);
        if (stream == nullptr) {
            return;
        }
        endRun();
        stream->deleteLater();
    }

private:
    QByteArray m_displayName;
    QThread m_thread;
    // The running stream, owned by the capture thread, which alone touches it after start.
    Stream *m_stream = nullptr;
};

} // namespace tarnwick
