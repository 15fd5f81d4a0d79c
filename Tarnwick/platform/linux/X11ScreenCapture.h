#pragma once

#include "Tarnwick/capture/ScreenCapture.h"

#include <QByteArray>
#include <QThread>

namespace tarnwick {

class X11CaptureStream;

// Captures one RandR monitor of an X server. The grabbing, scaling and encoding run on the
// capture thread "Pellomark.capture", which has its own connection to the server; this object
// and its callbacks stay on the main thread.
class X11ScreenCapture final : public ScreenCapture {
public:
    // xDisplayName as in DISPLAY; empty means this session's DISPLAY.
    explicit X11ScreenCapture(QByteArray xDisplayName = {});
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture &) = delete;
    X11ScreenCapture &operator=(const X11ScreenCapture &) = delete;

    void start(const QString &displayID, StartCompletion completion) override;
    void stop() override;

    [[nodiscard]] const QThread &captureThread() const { return m_thread; }

private:
    QByteArray m_xDisplayName;
    QThread m_thread;
    // The running stream, owned by the capture thread, which alone touches it after start.
    X11CaptureStream *m_stream = nullptr;
};

} // namespace tarnwick
