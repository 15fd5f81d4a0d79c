// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/WheelSteps.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tarnwick {

class X11Connection;

// X key codes are the kernel's evdev key codes shifted by 8, on every server with the usual
// evdev keymap.
constexpr int x11KeyCodeOffset = 8;

// Event posting and displays on an X server: XTest for input, RandR monitors for displays, on a
// connection of its own. Displays are named by the atoms of their RandR monitor names, the primary
// monitor being the main display. Used from the main thread only.
class X11EventServices final : public EventServices {
public:
    // xDisplayName as in DISPLAY; empty means this session's DISPLAY. The double-click interval
    // is the person's, as the desktop settings give it.
    explicit X11EventServices(std::chrono::milliseconds doubleClickInterval, QByteArray xDisplayName = {});
    ~X11EventServices() override;

    [[nodiscard]] bool preflightScreenCaptureAccess() override;
    [[nodiscard]] bool preflightPostEventAccess() override;
    // There is nothing to grant on X11: what the preflights answer is all there is.
    void requestScreenCaptureAccess() override {}
    void requestPostEventAccess() override {}

    [[nodiscard]] DisplayID mainDisplayID() override;
    [[nodiscard]] QRectF displayBounds(const DisplayID &display) override;
    [[nodiscard]] std::optional<QPointF> pointerLocation() override;
    [[nodiscard]] std::chrono::milliseconds doubleClickInterval() override { return m_doubleClickInterval; }

    void post(const InputEvent &event) override;

    // Whether the X server offers XTest, for --version.
    [[nodiscard]] static QString describe(const X11Connection &connection);

private:
    // The connection, opened again if the server dropped it; null without a reachable X display.
    X11Connection *connection();
    void postMouse(X11Connection &connection, const MouseEvent &event);
    void postScroll(X11Connection &connection, const ScrollWheelEvent &event);
    static void postKey(X11Connection &connection, const KeyboardEvent &event);

    std::chrono::milliseconds m_doubleClickInterval;
    QByteArray m_xDisplayName;
    std::unique_ptr<X11Connection> m_connection;
    // Why the display could not be reached at the last try, so the log says it once.
    QString m_unreachable;
    WheelSteps m_wheelSteps;
};

} // namespace tarnwick
