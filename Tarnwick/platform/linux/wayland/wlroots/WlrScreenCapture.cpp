#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCapture.h"

#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreencopyStream.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

WlrScreenCapture::WlrScreenCapture(QByteArray waylandDisplayName) : m_waylandDisplayName(std::move(waylandDisplayName))
{
    m_thread.setObjectName(u"Pellomark.capture"_s);
}

WlrScreenCapture::~WlrScreenCapture()
{
    stop();
    // The stream's deferred deletion still runs as the thread finishes. Waiting here also keeps
    // this object alive while the thread may still post to it; what it posted dies with it.
    m_thread.quit();
    m_thread.wait();
}

void WlrScreenCapture::start(const QString &displayID, StartCompletion completion)
{
    if (m_stream != nullptr) {
        postStarted(std::move(completion), u"The screen is already being captured."_s);
        return;
    }
    const Run run = beginRun();
    if (!m_thread.isRunning()) {
        m_thread.start(QThread::TimeCriticalPriority);
    }
    auto *stream =
        new WlrScreencopyStream([this, run](QByteArray jpeg) { postFrame(run, std::move(jpeg)); },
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
        [this, stream, name = m_waylandDisplayName, displayID, finish = std::move(finish)]() mutable {
            postStarted(std::move(finish), stream->open(name, displayID));
        },
        Qt::QueuedConnection);
}

void WlrScreenCapture::stop()
{
    WlrScreencopyStream *stream = std::exchange(m_stream, nullptr);
    if (stream == nullptr) {
        return;
    }
    endRun();
    stream->deleteLater();
}

} // namespace tarnwick
