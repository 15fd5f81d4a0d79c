#pragma once

#include "Tarnwick/capture/ScreenCapture.h"
#include "Tarnwick/common/Result.h"

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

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
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    // The displays that can be captured, the main display first; or why there are none.
    [[nodiscard]] virtual Result<QList<CaptureDisplay>, QString> shareableDisplays() = 0;

    [[nodiscard]] virtual std::unique_ptr<ScreenCapture> makeScreenCapture() = 0;
};

} // namespace tarnwick
