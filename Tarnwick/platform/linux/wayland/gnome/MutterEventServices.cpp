// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterEventServices.h"

#include "Tarnwick/platform/linux/NotifyInput.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"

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
    notifyMouse(*session, event, QPointF(display->frame.topLeft()));
    m_pointer = event.location;
}

void MutterEventServices::postScroll(const ScrollWheelEvent &event)
{
    MutterSession *session = m_desktop->currentSession();
    if (session == nullptr) {
        return;
    }
    notifyScroll(*session, m_wheelSteps.take(event));
}

void MutterEventServices::postKey(const KeyboardEvent &event)
{
    if (MutterSession *session = m_desktop->currentSession()) {
        notifyKey(*session, event);
    }
}

} // namespace tarnwick
