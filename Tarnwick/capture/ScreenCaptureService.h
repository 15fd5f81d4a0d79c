// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCapture.h"
#include "Tarnwick/common/Result.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One display that can be captured: on X11 a RandR monitor, its frame in root-window coordinates.
struct CaptureDisplay {
    QString displayID;
    QRect frame;

    [[nodiscard]] int width() const { return frame.width(); }
    [[nodiscard]] int height() const { return frame.height(); }

    friend bool operator==(const CaptureDisplay &, const CaptureDisplay &) = default;
};

// What the host is given to capture with: the list of displays and a fresh capture per phone.
// Main thread only.
class ScreenCaptureService {
public:
    // No text once the displays can be listed and captured; otherwise why not, in words a
    // person can act on.
    using SharingReady = std::function<void(std::optional<QString> failure)>;

    virtual ~ScreenCaptureService() = default;

    // Sharing starts, while the person is at the desk: a desktop that lets only a session the
    // person allowed capture makes that session now, so that no phone connecting later ever
    // brings up a question. ready runs once, maybe from inside this call; endSharing before it
    // has run cancels the wait and ready never runs. Most desktops need nothing.
    virtual void beginSharing(const SharingReady &ready) { ready(std::nullopt); }
    // Sharing has stopped, or never got going: what beginSharing made is let go. Harmless when
    // nothing was begun.
    virtual void endSharing() {}
    // The desktop asks the person anew each time sharing starts: it cannot remember a grant.
    [[nodiscard]] virtual bool asksEachTimeSharingStarts() const { return false; }

    // The displays that can be captured, the main display first; or why there are none.
    [[nodiscard]] virtual Result<QList<CaptureDisplay>, QString> shareableDisplays() = 0;

    [[nodiscard]] virtual std::unique_ptr<ScreenCapture> makeScreenCapture() = 0;
};

} // namespace tarnwick
