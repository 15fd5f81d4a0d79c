// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterScreenCapture.h"

#include "Tarnwick/platform/linux/wayland/PipeWireCaptureStream.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

MutterScreenCapture::MutterScreenCapture(std::shared_ptr<MutterDesktop> desktop) : m_desktop(std::move(desktop))
{
    m_thread.setObjectName(u"Pellomark.capture"_s);
    connect(&m_desktop->displayConfig(), &MutterDisplayConfig::changed, this, [this] {
        if (m_session) {
            checkDisplay();
        }
    });
}

MutterScreenCapture::~MutterScreenCapture()
{
    stop();
    // The stream's deferred deletion still runs as the thread finishes. Waiting here also keeps
    // this object alive while the thread may still post to it; what it posted dies with it.
    m_thread.quit();
    m_thread.wait();
}

void MutterScreenCapture::start(const QString &displayID, StartCompletion completion)
{
    if (m_session) {
        postStarted(std::move(completion), u"The screen is already being captured."_s);
        return;
    }
    const std::optional<CaptureDisplay> display = m_desktop->display(displayID);
    if (!display) {
        postStarted(std::move(completion), u"The display “%1” isn’t connected."_s.arg(displayID));
        return;
    }
    m_display = *display;
    const Run run = beginRun();
    m_run = run;
    // A start that fails leaves no session behind, unless a stop or another start came first.
    auto finish = std::make_shared<StartCompletion>(
        [this, run, completion = std::move(completion)](std::optional<QString> failure) {
            if (failure && isCurrent(run)) {
                stop();
            }
            completion(std::move(failure));
        });
    // Before the stream is there the start fails; after, the end of GNOME's side stops the
    // capture with the sentence that stops sharing, so the phone hears what the person sees.
    m_session = m_desktop->openSession(
        displayID, {.started = [this, run, finish](quint32 nodeId) { openStream(run, nodeId, *finish); },
                    .ended =
                        [this, finish](const QString &description) {
                            if (m_stream == nullptr) {
                                postStarted(*finish, description);
                            }
                        }});
    connect(m_desktop.get(), &MutterDesktop::sharingEnded, this, [this, run](const QString &description) {
        if (m_stream != nullptr) {
            postError(run, description);
        }
    });
    m_session->start();
}

void MutterScreenCapture::openStream(Run run, quint32 nodeId, const StartCompletion &finish)
{
    if (!m_thread.isRunning()) {
        m_thread.start(QThread::TimeCriticalPriority);
    }
    auto *stream = new PipeWireCaptureStream(
        FrameSize{m_display.width(), m_display.height()},
        [this, run](QByteArray jpeg) { postFrame(run, std::move(jpeg)); },
        [this, run](const QString &description) {
            // GNOME may say only later that the session is over, or not at all: a stream gone is
            // sharing gone.
            QMetaObject::invokeMethod(
                this,
                [this, run, description] {
                    if (isCurrent(run)) {
                        m_desktop->streamEnded(description);
                    }
                },
                Qt::QueuedConnection);
        });
    stream->moveToThread(&m_thread);
    m_stream = stream;
    // GNOME's stream is on the session's own PipeWire daemon.
    QMetaObject::invokeMethod(
        stream, [this, stream, nodeId, finish] { postStarted(finish, stream->open(-1, nodeId)); },
        Qt::QueuedConnection);
}

// The phone was told the monitor's size when it connected: a monitor that is gone or has another
// size ends the capture.
void MutterScreenCapture::checkDisplay()
{
    const std::optional<CaptureDisplay> display = m_desktop->display(m_display.displayID);
    if (!display) {
        postError(m_run, u"The display “%1” was disconnected."_s.arg(m_display.displayID));
    } else if (display->frame.size() != m_display.frame.size()) {
        postError(m_run, u"The display “%1” changed its size."_s.arg(m_display.displayID));
    } else {
        m_display = *display;
    }
}

void MutterScreenCapture::stop()
{
    if (!m_session) {
        return;
    }
    endRun();
    disconnect(m_desktop.get(), &MutterDesktop::sharingEnded, this, nullptr);
    m_session.reset();
    if (PipeWireCaptureStream *stream = std::exchange(m_stream, nullptr)) {
        stream->deleteLater();
    }
}

} // namespace tarnwick
