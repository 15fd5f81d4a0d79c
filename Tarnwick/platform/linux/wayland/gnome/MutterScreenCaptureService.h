// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"

#include <memory>

namespace tarnwick {

class MutterDesktop;

// Screen capture on GNOME's compositor: its logical monitors, the primary one as the main display,
// as its display configuration last reported them, so that listing them never waits.
class MutterScreenCaptureService final : public ScreenCaptureService {
public:
    explicit MutterScreenCaptureService(std::shared_ptr<MutterDesktop> desktop) : m_desktop(std::move(desktop)) {}

    [[nodiscard]] Result<QList<CaptureDisplay>, QString> shareableDisplays() override;
    [[nodiscard]] std::unique_ptr<ScreenCapture> makeScreenCapture() override;

private:
    std::shared_ptr<MutterDesktop> m_desktop;
};

} // namespace tarnwick
