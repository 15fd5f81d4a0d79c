// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/WheelSteps.h"

#include <memory>
#include <optional>

namespace tarnwick {

class MutterDesktop;

// Event posting and displays on GNOME's compositor: input goes through the remote-desktop session
// of the capture a phone watches (held while it starts), and is dropped while there is none. The compositor does not
// say where the pointer is, so its place is where input last put it. Main thread only.
class MutterEventServices final : public EventServices {
public:
    MutterEventServices(std::shared_ptr<MutterDesktop> desktop, std::chrono::milliseconds doubleClickInterval);

    // GNOME's API needs no grant: it is there or it is not.
    [[nodiscard]] bool preflightScreenCaptureAccess() override;
    [[nodiscard]] bool preflightPostEventAccess() override;
    void requestScreenCaptureAccess() override {}
    void requestPostEventAccess() override {}

    [[nodiscard]] DisplayID mainDisplayID() override;
    [[nodiscard]] QRectF displayBounds(const DisplayID &display) override;
    [[nodiscard]] std::optional<QPointF> pointerLocation() override { return m_pointer; }
    [[nodiscard]] std::chrono::milliseconds doubleClickInterval() override { return m_doubleClickInterval; }

    void post(const InputEvent &event) override;

private:
    void postMouse(const MouseEvent &event);
    void postScroll(const ScrollWheelEvent &event);
    void postKey(const KeyboardEvent &event);

    std::shared_ptr<MutterDesktop> m_desktop;
    std::chrono::milliseconds m_doubleClickInterval;
    std::optional<QPointF> m_pointer;
    WheelSteps m_wheelSteps;
};

} // namespace tarnwick
