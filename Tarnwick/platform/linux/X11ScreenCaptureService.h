#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"

#include <QByteArray>

namespace tarnwick {

// Screen capture on an X server: its RandR monitors, the primary one as the main display.
class X11ScreenCaptureService final : public ScreenCaptureService {
public:
    // xDisplayName as in DISPLAY; empty means this session's DISPLAY.
    explicit X11ScreenCaptureService(QByteArray xDisplayName = {}) : m_xDisplayName(std::move(xDisplayName)) {}

    [[nodiscard]] Result<QList<CaptureDisplay>, QString> shareableDisplays() override;
    [[nodiscard]] std::unique_ptr<ScreenCapture> makeScreenCapture() override;

private:
    QByteArray m_xDisplayName;
};

} // namespace tarnwick
