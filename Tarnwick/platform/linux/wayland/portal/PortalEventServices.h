// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/WheelSteps.h"

#include <optional>

namespace tarnwick {

class PortalDesktop;

// Event posting and the display through the desktop portal: input goes through the session the
// person allowed, and is dropped while there is none. Both permissions are what the portal has
// granted, or will restore without asking; the requests open its dialog. The portal does not say
// where the pointer is, so its place is where input last put it. Main thread only.
class PortalEventServices final : public EventServices {
public:
    PortalEventServices(PortalDesktop &desktop, std::chrono::milliseconds doubleClickInterval);

    [[nodiscard]] bool preflightScreenCaptureAccess() override;
    [[nodiscard]] bool preflightPostEventAccess() override;
    void requestScreenCaptureAccess() override;
    void requestPostEventAccess() override;
    [[nodiscard]] bool isAskingForPermission() override;

    [[nodiscard]] DisplayID mainDisplayID() override;
    [[nodiscard]] QRectF displayBounds(const DisplayID &display) override;
    [[nodiscard]] std::optional<QPointF> pointerLocation() override { return m_pointer; }
    [[nodiscard]] std::chrono::milliseconds doubleClickInterval() override { return m_doubleClickInterval; }

    void post(const InputEvent &event) override;

private:
    void postMouse(const MouseEvent &event);
    void postScroll(const ScrollWheelEvent &event);
    void postKey(const KeyboardEvent &event);

    PortalDesktop &m_desktop;
    std::chrono::milliseconds m_doubleClickInterval;
    std::optional<QPointF> m_pointer;
    WheelSteps m_wheelSteps;
};

} // namespace tarnwick
