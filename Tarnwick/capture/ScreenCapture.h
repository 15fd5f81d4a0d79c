// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// Turns one display into a stream of JPEG frames for one connected phone. Every frame that
// passes the capture's own rules is delivered; the owner decides whether to send it.
//
// Everything the owner sees happens on the main thread: onFrame, onError and the completion of
// start are called there, and only while the object exists. onFrame and onError are read when a
// delivery runs, so clearing them drops every frame and failure still on its way, and a stopped
// capture delivers nothing more. The owner installs both before start and clears both before it
// lets the object go.
class ScreenCapture : public QObject {
    Q_OBJECT

public:
    // No text when capture has begun; otherwise why it could not, in words a person can act on.
    using StartCompletion = std::function<void(std::optional<QString> failure)>;

    std::function<void(const QByteArray &jpeg)> onFrame;
    std::function<void(const QString &description)> onError;

    // Starts capturing the display with this identifier (as listed by ScreenCaptureService).
    // completion runs once, later, on the main thread. Starting a running capture fails.
    virtual void start(const QString &displayID, StartCompletion completion) = 0;

    // Ends the stream, if there is one, before returning; stopping again does nothing.
    virtual void stop() = 0;

protected:
    // One run lasts from start to stop; what a finished run still posts is dropped.
    using Run = quint64;

    // Main thread only.
    Run beginRun() { return ++m_currentRun; }
    void endRun();
    [[nodiscard]] bool isCurrent(Run run) const { return run == m_currentRun; }

    // Callable from any thread. A subclass that calls these from a thread of its own must end
    // that thread before its destructor returns: deliveries still queued then are discarded
    // with the object.
    void postFrame(Run run, QByteArray jpeg);
    void postError(Run run, QString description);
    void postStarted(StartCompletion completion, std::optional<QString> failure);

private:
    Run m_currentRun = 0;
};

} // namespace tarnwick
