// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Clock.h"
#include "Tarnwick/host/EventServices.h"
#include "Tarnwick/protocol/Messages.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace tarnwick {

// Turns the phone's input messages into pointer, scroll and key events: the phone is a trackpad
// that moves the pointer relative to where it is, confined to the shared display, and clicks
// happen where the pointer is. Holds the little state that spans messages: a held left button
// and the last click, for double clicks.
class RemoteInputInjector {
public:
    // Largest accepted magnitude of x and y, inclusive.
    static constexpr double maximumCoordinate = 2000.0;
    static constexpr double pointerSpeed = 1.7;
    // Two clicks closer than this, within the double-click interval, make a double click.
    static constexpr double doubleClickDistance = 5.0;
    static constexpr quint16 highestKeyCode = 126;

    RemoteInputInjector(EventServices &events, const Clock &clock);

    // Posts the events for one message, or nothing when event posting is not permitted, a
    // coordinate is out of range, or there is no display to confine the pointer to.
    void injectInput(const RemoteInput &message, const std::optional<DisplayID> &display);
    void postKeyPress(quint16 keyCode, const QList<KeyboardModifier> &modifiers);
    // Releases a left button held for the phone, so none stays pressed after a drag ends early.
    void releaseHeldMouseButton();

    [[nodiscard]] bool mouseIsDown() const { return m_mouseIsDown; }

private:
    void postClick(QPointF anchor);

    EventServices &m_events;
    const Clock &m_clock;
    bool m_mouseIsDown = false;
    std::optional<Clock::TimePoint> m_lastClickAt; // nothing is the distant past
    QPointF m_lastClickPoint;
};

} // namespace tarnwick
