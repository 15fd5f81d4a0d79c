// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/ScreenCapture.h"

#include "Tarnwick/capture/CaptureLog.h"

namespace tarnwick {

// The posted calls hold the object only as the receiver of a queued call: Qt discards them when
// the object is destroyed first, which is how a late delivery comes to nothing.

void ScreenCapture::endRun()
{
    qCDebug(lcCapture, "Capture stopped");
    ++m_currentRun;
}

void ScreenCapture::postFrame(Run run, QByteArray jpeg)
{
    QMetaObject::invokeMethod(
        this,
        [this, run, jpeg = std::move(jpeg)] {
            // A copy, so that a callback which clears onFrame does not destroy itself mid-call.
            if (const auto callback = onFrame; callback && run == m_currentRun) {
                callback(jpeg);
            }
        },
        Qt::QueuedConnection);
}

void ScreenCapture::postError(Run run, QString description)
{
    qCDebug(lcCapture, "Capture failed: %s", qUtf8Printable(description));
    QMetaObject::invokeMethod(
        this,
        [this, run, description = std::move(description)] {
            if (const auto callback = onError; callback && run == m_currentRun) {
                callback(description);
            }
        },
        Qt::QueuedConnection);
}

void ScreenCapture::postStarted(StartCompletion completion, std::optional<QString> failure)
{
    if (failure)
        qCDebug(lcCapture, "Capture couldn't start: %s", qUtf8Printable(*failure));
    else
        qCDebug(lcCapture, "Capture started");
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), failure = std::move(failure)] { completion(failure); },
        Qt::QueuedConnection);
}

} // namespace tarnwick
