// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/WheelSteps.h"
#include "Tarnwick/platform/linux/wayland/wlroots/XkbKeyboard.h"

#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace tarnwick {

class WaylandConnection;

// Event posting and displays on a wlroots compositor: a virtual pointer moved to absolute places
// in the layout of the outputs, and a virtual keyboard with the person's layout, on the session's
// connection, which the main thread's event loop keeps current. Displays are outputs by name, the
// first one the main display. Nothing here waits for the compositor once the loop runs.
class WlrEventServices final : public EventServices {
public:
    // How far one wheel step turns, in the units wl_pointer's axis events count: what a mouse
    // wheel's notch reports.
    static constexpr int axisValuePerWheelStep = 15;

    // Made before session is watched: reading the person's layout waits a bounded time. session
    // may be shared with the capture side; null when the compositor could not be reached, and
    // then nothing is permitted. The double-click interval is the person's, as the desktop gives it.
    WlrEventServices(std::shared_ptr<WaylandConnection> session, std::chrono::milliseconds doubleClickInterval);
    ~WlrEventServices() override;

    // The protocols are offered or not: there is nothing to ask for.
    [[nodiscard]] bool preflightScreenCaptureAccess() override;
    [[nodiscard]] bool preflightPostEventAccess() override;
    void requestScreenCaptureAccess() override {}
    void requestPostEventAccess() override {}

    [[nodiscard]] DisplayID mainDisplayID() override;
    [[nodiscard]] QRectF displayBounds(const DisplayID &display) override;
    // The compositor does not tell clients where the pointer is: this is where it was last
    // posted, the main display's centre before that.
    [[nodiscard]] std::optional<QPointF> pointerLocation() override;
    [[nodiscard]] std::chrono::milliseconds doubleClickInterval() override { return m_doubleClickInterval; }

    void post(const InputEvent &event) override;

    // The protocols input uses, as the compositor offers them, for --version.
    [[nodiscard]] static QString describe(const WaylandConnection &connection);

private:
    void createDevices();
    void postMouse(const MouseEvent &event);
    void postScroll(const ScrollWheelEvent &event);
    void postKey(const KeyboardEvent &event);
    void sendKey(int evdevKey, bool down);

    std::shared_ptr<WaylandConnection> m_session;
    std::chrono::milliseconds m_doubleClickInterval;
    wl_seat *m_seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *m_pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1 *m_keyboardManager = nullptr;
    zwlr_virtual_pointer_v1 *m_pointer = nullptr;
    zwp_virtual_keyboard_v1 *m_keyboard = nullptr;
    std::unique_ptr<XkbKeyboard> m_layout;
    std::optional<QPointF> m_pointerPosition;
    WheelSteps m_wheelSteps;
};

} // namespace tarnwick
