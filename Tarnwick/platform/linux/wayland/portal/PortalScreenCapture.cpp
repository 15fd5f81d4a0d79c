// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCapture.h"

#include "Tarnwick/platform/linux/wayland/PipeWireCaptureStream.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

PortalScreenCapture::PortalScreenCapture(PortalDesktop &desktop) : m_desktop(desktop)
{
    m_thread.setObjectName(u"Pellomark.capture"_s);
}

PortalScreenCapture::~PortalScreenCapture()
{
    stop();
    // The stream's deferred deletion still runs as the thread finishes. Waiting here also keeps
    // this object alive while the thread may still post to it; what it posted dies with it.
    m_thread.quit();
    m_thread.wait();
}

void PortalScreenCapture::start(const QString &displayID, StartCompletion completion)
{
    if (m_running) {
        postStarted(std::move(completion), u"The screen is already being captured."_s);
        return;
    }
    PortalSession *session = m_desktop.grantedSession();
    const std::optional<CaptureDisplay> display = m_desktop.display();
    if (session == nullptr || !display) {
        postStarted(std::move(completion), u"The desktop ended screen sharing."_s);
        return;
    }
    if (display->displayID != displayID) {
        postStarted(std::move(completion), u"The screen shared when sharing started is no longer shared."_s);
        return;
    }
    m_display = *display;
    m_running = true;
    const Run run = beginRun();
    // Once, whichever comes first: the stream's opening or the session's end. A start that fails
    // leaves nothing running, unless a stop or another start came first.
    auto completionLeft = std::make_shared<StartCompletion>(std::move(completion));
    const StartCompletion finish = [this, run, completionLeft](std::optional<QString> failure) {
        const StartCompletion once = std::exchange(*completionLeft, nullptr);
        if (!once)
            return;
        if (failure && isCurrent(run))
            stop();
        once(std::move(failure));
    };
    connect(&m_desktop, &PortalDesktop::sessionEnded, this, [this, run, finish](const QString &description) {
        if (m_stream == nullptr)
            postStarted(finish, description);
        else
            postError(run, description);
    });
    session->openPipeWireRemote(*this, [this, run, finish](const Result<int, QString> &remote) {
        if (!isCurrent(run)) {
            if (remote)
                ::close(remote.value());
            finish(u"The capture was stopped."_s);
            return;
        }
        if (!remote) {
            postStarted(finish, remote.failure());
            return;
        }
        openStream(run, remote.value(), finish);
    });
}

void PortalScreenCapture::openStream(Run run, int remoteFd, const StartCompletion &finish)
{
    if (!m_thread.isRunning())
        m_thread.start(QThread::TimeCriticalPriority);
    auto *stream = new PipeWireCaptureStream(
        FrameSize{m_display.width(), m_display.height()},
        [this, run](QByteArray jpeg) { postFrame(run, std::move(jpeg)); },
        [this, run](QString description) {
            // The portal may not say that its session is over: a stream gone is a grant gone.
            QMetaObject::invokeMethod(
                this, [this, description] { m_desktop.streamEnded(description); }, Qt::QueuedConnection);
            postError(run, std::move(description));
        });
    stream->moveToThread(&m_thread);
    m_stream = stream;
    QMetaObject::invokeMethod(
        stream,
        [this, stream, remoteFd, nodeId = m_display.displayID.toUInt(), finish] {
            postStarted(finish, stream->open(remoteFd, nodeId));
        },
        Qt::QueuedConnection);
}

void PortalScreenCapture::stop()
{
    if (!std::exchange(m_running, false))
        return;
    endRun();
    disconnect(&m_desktop, &PortalDesktop::sessionEnded, this, nullptr);
    if (PipeWireCaptureStream *stream = std::exchange(m_stream, nullptr))
        stream->deleteLater();
}

} // namespace tarnwick
