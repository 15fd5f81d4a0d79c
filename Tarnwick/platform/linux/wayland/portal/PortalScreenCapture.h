// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCapture.h"
#include "Tarnwick/capture/ScreenCaptureService.h"

#include <QThread>

namespace tarnwick {

class PortalDesktop;
class PipeWireCaptureStream;

// Captures the screen of the portal session the person allowed when sharing started: a PipeWire
// connection of its own from the portal, whose stream is read, scaled and encoded on the capture
// thread "Pellomark.capture". It never asks the person anything. This object and its callbacks
// stay on the main thread.
class PortalScreenCapture final : public ScreenCapture {
public:
    explicit PortalScreenCapture(PortalDesktop &desktop);
    ~PortalScreenCapture() override;
    PortalScreenCapture(const PortalScreenCapture &) = delete;
    PortalScreenCapture &operator=(const PortalScreenCapture &) = delete;

    void start(const QString &displayID, StartCompletion completion) override;
    void stop() override;

private:
    void openStream(Run run, int remoteFd, const StartCompletion &finish);

    PortalDesktop &m_desktop;
    CaptureDisplay m_display;
    bool m_running = false;
    QThread m_thread;
    // The running stream, owned by the capture thread, which alone touches it after start.
    PipeWireCaptureStream *m_stream = nullptr;
};

} // namespace tarnwick
