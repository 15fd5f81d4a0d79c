// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalEventServices.h"

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace tarnwick {

PortalEventServices::PortalEventServices(PortalDesktop &desktop, std::chrono::milliseconds doubleClickInterval)
    : m_desktop(desktop), m_doubleClickInterval(doubleClickInterval)
{
}

bool PortalEventServices::preflightScreenCaptureAccess()
{
    return m_desktop.allowsCapture();
}

bool PortalEventServices::preflightPostEventAccess()
{
    return m_desktop.allowsInput();
}

// One dialog grants both, so either request opens it.
void PortalEventServices::requestScreenCaptureAccess()
{
    m_desktop.request();
}

void PortalEventServices::requestPostEventAccess()
{
    m_desktop.request();
}

bool PortalEventServices::isAskingForPermission()
{
    return m_desktop.isAsking();
}

DisplayID PortalEventServices::mainDisplayID()
{
    const std::optional<CaptureDisplay> display = m_desktop.display();
    return display ? display->displayID : DisplayID();
}

QRectF PortalEventServices::displayBounds(const DisplayID &display)
{
    const std::optional<CaptureDisplay> shared = m_desktop.display();
    return shared && shared->displayID == display ? QRectF(shared->frame) : QRectF();
}

void PortalEventServices::post(const InputEvent &event)
{
    if (const auto *mouse = std::get_if<MouseEvent>(&event))
        postMouse(*mouse);
    else if (const auto *scroll = std::get_if<ScrollWheelEvent>(&event))
        postScroll(*scroll);
    else
        postKey(std::get<KeyboardEvent>(event));
}

void PortalEventServices::postMouse(const MouseEvent &event)
{
    PortalSession *session = m_desktop.grantedSession();
    if (session == nullptr || !std::isfinite(event.location.x()) || !std::isfinite(event.location.y()))
        return;
    // The click state is left out: the compositor makes a double click of two clicks close in time.
    session->movePointer(event.location - QPointF(session->grant()->frame.topLeft()));
    m_pointer = event.location;
    const int button = event.button == MouseButton::left ? BTN_LEFT : BTN_RIGHT;
    switch (event.type) {
    case MouseEventType::leftMouseDown:
    case MouseEventType::rightMouseDown: session->pressButton(button, true); break;
    case MouseEventType::leftMouseUp:
    case MouseEventType::rightMouseUp: session->pressButton(button, false); break;
    case MouseEventType::mouseMoved:
    case MouseEventType::leftMouseDragged: break;
    }
}

void PortalEventServices::postScroll(const ScrollWheelEvent &event)
{
    PortalSession *session = m_desktop.grantedSession();
    if (session == nullptr)
        return;
    // The Mac's positive wheels scroll up and left; the portal's positive steps down and right.
    const WheelSteps::Steps steps = m_wheelSteps.take(event);
    if (steps.vertical != 0)
        session->scroll(false, qint32(-steps.vertical));
    if (steps.horizontal != 0)
        session->scroll(true, qint32(-steps.horizontal));
}

void PortalEventServices::postKey(const KeyboardEvent &event)
{
    PortalSession *session = m_desktop.grantedSession();
    if (session == nullptr)
        return;
    for (const KeyTransition &transition : keyTransitions(event))
        session->pressKey(transition.evdevCode, transition.pressed);
}

} // namespace tarnwick
