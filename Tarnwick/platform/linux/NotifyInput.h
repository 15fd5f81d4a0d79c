// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/WheelSteps.h"

#include <QPointF>

#include <linux/input-event-codes.h>

namespace tarnwick {

// The phone's input as the Notify calls of a remote-desktop session take it, mutter's and the
// portal's alike: absolute motion within the shared display, evdev buttons and keys, and wheel
// steps. Session offers movePointer, pressButton, scroll and pressKey.

// displayOrigin: the shared display's top left in global coordinates, where the event's location is.
template <typename Session>
void notifyMouse(Session &session, const MouseEvent &event, QPointF displayOrigin)
{
    // The click state is left out: the compositor makes a double click of two clicks close in time.
    session.movePointer(event.location - displayOrigin);
    const int button = event.button == MouseButton::left ? BTN_LEFT : BTN_RIGHT;
    switch (event.type) {
    case MouseEventType::leftMouseDown:
    case MouseEventType::rightMouseDown: session.pressButton(button, true); break;
    case MouseEventType::leftMouseUp:
    case MouseEventType::rightMouseUp: session.pressButton(button, false); break;
    case MouseEventType::mouseMoved:
    case MouseEventType::leftMouseDragged: break;
    }
}

template <typename Session>
void notifyScroll(Session &session, WheelSteps::Steps steps)
{
    // The Mac's positive wheels scroll up and left; the compositor's positive steps down and right.
    if (steps.vertical != 0)
        session.scroll(false, qint32(-steps.vertical));
    if (steps.horizontal != 0)
        session.scroll(true, qint32(-steps.horizontal));
}

template <typename Session>
void notifyKey(Session &session, const KeyboardEvent &event)
{
    for (const KeyTransition &transition : keyTransitions(event))
        session.pressKey(transition.evdevCode, transition.pressed);
}

} // namespace tarnwick
