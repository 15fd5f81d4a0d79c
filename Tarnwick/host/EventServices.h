// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

namespace tarnwick {

// Identifies one display of the desktop (on X11, a RandR monitor's name).
using DisplayID = QString;

// Mouse event types with the system's numbering.
enum class MouseEventType {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
};

enum class MouseButton { left = 0, right = 1 };

// A pointer event at a point in global display coordinates (origin at the top-left of the main
// display, y growing downwards). The click state is 1 for a single click and 2 for a double click;
// moves carry none.
struct MouseEvent {
    MouseEventType type;
    QPointF location;
    MouseButton button;
    std::optional<int> clickState;

    friend bool operator==(const MouseEvent &, const MouseEvent &) = default;
};

// A scroll in pixel units: wheel 1 is vertical, wheel 2 horizontal; positive wheel 1 scrolls up.
struct ScrollWheelEvent {
    qint32 wheel1;
    qint32 wheel2;

    friend bool operator==(const ScrollWheelEvent &, const ScrollWheelEvent &) = default;
};

// A key going down or up, named by its virtual key code (a key position). A flags-changed event
// is a modifier key whose state follows `flags`: the modifier flag masks held after the event.
struct KeyboardEvent {
    quint16 virtualKey;
    bool keyDown;
    bool flagsChanged;
    quint64 flags;

    friend bool operator==(const KeyboardEvent &, const KeyboardEvent &) = default;
};

using InputEvent = std::variant<MouseEvent, ScrollWheelEvent, KeyboardEvent>;

// The desktop's event posting and display services, and the two permission checks.
class EventServices {
public:
    EventServices() = default;
    EventServices(const EventServices &) = delete;
    EventServices &operator=(const EventServices &) = delete;
    virtual ~EventServices() = default;

    // Whether capturing the screen and posting events are permitted; neither ever prompts.
    [[nodiscard]] virtual bool preflightScreenCaptureAccess() = 0;
    [[nodiscard]] virtual bool preflightPostEventAccess() = 0;
    // Ask the desktop for the permission. The answer comes from the preflights afterwards.
    virtual void requestScreenCaptureAccess() = 0;
    virtual void requestPostEventAccess() = 0;
    // A request is still before the person, in a dialog of the desktop's own whose answer comes
    // later. Where requests are answered elsewhere (in the desktop's settings) it never is.
    [[nodiscard]] virtual bool isAskingForPermission() { return false; }

    [[nodiscard]] virtual DisplayID mainDisplayID() = 0;
    // The display's rectangle in global coordinates.
    [[nodiscard]] virtual QRectF displayBounds(const DisplayID &display) = 0;
    // Where the pointer is; nothing when the desktop cannot tell.
    [[nodiscard]] virtual std::optional<QPointF> pointerLocation() = 0;
    // The person's double-click interval.
    [[nodiscard]] virtual std::chrono::milliseconds doubleClickInterval() = 0;

    // Posts the event as if from the hardware. An event the desktop cannot create is skipped
    // without a word: posting has no result.
    virtual void post(const InputEvent &event) = 0;
};

} // namespace tarnwick
