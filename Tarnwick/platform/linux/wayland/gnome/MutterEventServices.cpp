// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterEventServices.h"

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace tarnwick {

MutterEventServices::MutterEventServices(std::shared_ptr<MutterDesktop> desktop,
                                         std::chrono::milliseconds doubleClickInterval)
    : m_desktop(std::move(desktop)), m_doubleClickInterval(doubleClickInterval)
{
}

bool MutterEventServices::preflightScreenCaptureAccess()
{
    return m_desktop->isAvailable();
}

bool MutterEventServices::preflightPostEventAccess()
{
    return m_desktop->isAvailable();
}

DisplayID MutterEventServices::mainDisplayID()
{
    const Result<QList<CaptureDisplay>, QString> &displays = m_desktop->displayConfig().displays();
    return displays && !displays.value().isEmpty() ? displays.value().first().displayID : DisplayID();
}

QRectF MutterEventServices::displayBounds(const DisplayID &display)
{
    const std::optional<CaptureDisplay> found = m_desktop->display(display);
    return found ? QRectF(found->frame) : QRectF();
}

void MutterEventServices::post(const InputEvent &event)
{
    if (const auto *mouse = std::get_if<MouseEvent>(&event)) {
        postMouse(*mouse);
    } else if (const auto *scroll = std::get_if<ScrollWheelEvent>(&event)) {
        postScroll(*scroll);
    } else {
        postKey(std::get<KeyboardEvent>(event));
    }
}

void MutterEventServices::postMouse(const MouseEvent &event)
{
    MutterSession *session = m_desktop->currentSession();
    if (session == nullptr || !std::isfinite(event.location.x()) || !std::isfinite(event.location.y())) {
        return;
    }
    const std::optional<CaptureDisplay> display = m_desktop->display(session->connector());
    if (!display) {
        return;
    }
    // The click state is left out: the compositor makes a double click of two clicks close in time.
    session->movePointer(event.location - QPointF(display->frame.topLeft()));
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

void MutterEventServices::postScroll(const ScrollWheelEvent &event)
{
    MutterSession *session = m_desktop->currentSession();
    if (session == nullptr) {
        return;
    }
    // The Mac's positive wheels scroll up and left; the compositor's positive steps down and right.
    const WheelSteps::Steps steps = m_wheelSteps.take(event);
    if (steps.vertical != 0) {
        session->scroll(false, qint32(-steps.vertical));
    }
    if (steps.horizontal != 0) {
        session->scroll(true, qint32(-steps.horizontal));
    }
}

void MutterEventServices::postKey(const KeyboardEvent &event)
{
    MutterSession *session = m_desktop->currentSession();
    if (session == nullptr) {
        return;
    }
    for (const KeyTransition &transition : keyTransitions(event)) {
        session->pressKey(transition.evdevCode, transition.pressed);
    }
}

} // namespace tarnwick
