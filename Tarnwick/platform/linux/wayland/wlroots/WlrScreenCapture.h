#pragma once

#include "Tarnwick/capture/ScreenCapture.h"

#include <QByteArray>
#include <QThread>

namespace tarnwick {

class WlrScreencopyStream;

// Captures one output of a wlroots compositor. Copying, scaling and encoding run on the capture
// thread "Pellomark.capture", which has its own connection to the compositor; this object and its
// callbacks stay on the main thread.
class WlrScreenCapture final : public ScreenCapture {
public:
    // waylandDisplayName as in WAYLAND_DISPLAY; empty means this session's.
    explicit WlrScreenCapture(QByteArray waylandDisplayName = {});
    ~WlrScreenCapture() override;
    WlrScreenCapture(const WlrScreenCapture &) = delete;
    WlrScreenCapture &operator=(const WlrScreenCapture &) = delete;

    void start(const QString &displayID, StartCompletion completion) override;
    void stop() override;

private:
    QByteArray m_waylandDisplayName;
    QThread m_thread;
    // The running stream, owned by the capture thread, which alone touches it after start.
    WlrScreencopyStream *m_stream = nullptr;
};

} // namespace tarnwick
