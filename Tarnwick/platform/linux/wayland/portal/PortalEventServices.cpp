// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalEventServices.h"

#include "Tarnwick/platform/linux/NotifyInput.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"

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
    notifyMouse(*session, event, QPointF(session->grant()->frame.topLeft()));
    m_pointer = event.location;
}

void PortalEventServices::postScroll(const ScrollWheelEvent &event)
{
    PortalSession *session = m_desktop.grantedSession();
    if (session == nullptr)
        return;
    notifyScroll(*session, m_wheelSteps.take(event));
}

void PortalEventServices::postKey(const KeyboardEvent &event)
{
    if (PortalSession *session = m_desktop.grantedSession())
        notifyKey(*session, event);
}

} // namespace tarnwick
