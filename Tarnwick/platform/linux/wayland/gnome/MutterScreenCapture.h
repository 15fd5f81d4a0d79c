// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCapture.h"
#include "Tarnwick/capture/ScreenCaptureService.h"

#include <QThread>

#include <memory>

namespace tarnwick {

class MutterDesktop;
class MutterSession;
class PipeWireCaptureStream;

// Captures one monitor of GNOME's compositor: a remote-desktop session of its own for as long as
// the capture runs, whose stream is read, scaled and encoded on the capture thread
// "Pellomark.capture". This object, the session and the callbacks stay on the main thread.
class MutterScreenCapture final : public ScreenCapture {
public:
    explicit MutterScreenCapture(std::shared_ptr<MutterDesktop> desktop);
    ~MutterScreenCapture() override;
    MutterScreenCapture(const MutterScreenCapture &) = delete;
    MutterScreenCapture &operator=(const MutterScreenCapture &) = delete;

    void start(const QString &displayID, StartCompletion completion) override;
    void stop() override;

private:
    void openStream(Run run, quint32 nodeId, const StartCompletion &finish);
    void checkDisplay();

    std::shared_ptr<MutterDesktop> m_desktop;
    CaptureDisplay m_display;
    Run m_run = 0;
    std::unique_ptr<MutterSession> m_session;
    QThread m_thread;
    // The running stream, owned by the capture thread, which alone touches it after start.
    PipeWireCaptureStream *m_stream = nullptr;
};

} // namespace tarnwick
