// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"

namespace tarnwick {

class PortalDesktop;

// Screen capture through the desktop portal: the one screen of the session the person allowed.
class PortalScreenCaptureService final : public ScreenCaptureService {
public:
    explicit PortalScreenCaptureService(PortalDesktop &desktop) : m_desktop(desktop) {}

    [[nodiscard]] Result<QList<CaptureDisplay>, QString> shareableDisplays() override;
    [[nodiscard]] std::unique_ptr<ScreenCapture> makeScreenCapture() override;

    // The session is asked for, or restored, here; it lasts until sharing ends.
    void beginSharing(const SharingReady &ready) override;
    void endSharing() override;
    [[nodiscard]] bool asksEachTimeSharingStarts() const override;

private:
    PortalDesktop &m_desktop;
};

} // namespace tarnwick
