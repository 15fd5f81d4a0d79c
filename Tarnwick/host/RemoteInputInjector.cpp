// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/RemoteInputInjector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick {

namespace {

struct ModifierKey {
    KeyboardModifier modifier;
    quint64 flag;
    quint16 keyCode;
};

// In press order; released in reverse.
constexpr std::array modifierKeys{
    ModifierKey{KeyboardModifier::control, 0x40000, 59},  ModifierKey{KeyboardModifier::option, 0x80000, 58},
    ModifierKey{KeyboardModifier::shift, 0x20000, 56},    ModifierKey{KeyboardModifier::command, 0x100000, 55},
    ModifierKey{KeyboardModifier::capsLock, 0x10000, 57}, ModifierKey{KeyboardModifier::function, 0x800000, 63},
};

bool isUsableCoordinate(double value)
{
    return std::isfinite(value) && std::fabs(value) <= RemoteInputInjector::maximumCoordinate;
}

// Into [min, max - 1] on each axis: the far edges themselves lie outside the display.
QPointF clamped(QPointF point, const QRectF &bounds)
{
    return {std::min(std::max(point.x(), bounds.left()), bounds.right() - 1),
            std::min(std::max(point.y(), bounds.top()), bounds.bottom() - 1)};
}

qint32 roundedAwayFromZero(double value)
{
    return qint32(std::round(value));
}

} // namespace

RemoteInputInjector::RemoteInputInjector(EventServices &events, const Clock &clock) : m_events(events), m_clock(clock)
{
}

void RemoteInputInjector::injectInput(const RemoteInput &message, const std::optional<DisplayID> &display)
{
    // Asked afresh for every message: permission can go at any moment.
    if (!m_events.preflightPostEventAccess())
        return;
    if (!isUsableCoordinate(message.x) || !isUsableCoordinate(message.y))
        return;
    if (!display)
        return;

    const QRectF bounds = m_events.displayBounds(*display);
    const QPointF pointer = m_events.pointerLocation().value_or(bounds.center());
    const QPointF anchor = clamped(pointer, bounds);

    switch (message.action) {
    case RemoteInput::Action::move: {
        const QPointF target = clamped(anchor + pointerSpeed * QPointF(message.x, message.y), bounds);
        const auto type = m_mouseIsDown ? MouseEventType::leftMouseDragged : MouseEventType::mouseMoved;
        m_events.post(MouseEvent{type, target, MouseButton::left, std::nullopt});
        break;
    }
    case RemoteInput::Action::leftClick: postClick(anchor); break;
    case RemoteInput::Action::rightClick:
        m_events.post(MouseEvent{MouseEventType::rightMouseDown, anchor, MouseButton::right, 1});
        m_events.post(MouseEvent{MouseEventType::rightMouseUp, anchor, MouseButton::right, 1});
        break;
    case RemoteInput::Action::buttonDown:
        m_mouseIsDown = true;
        m_events.post(MouseEvent{MouseEventType::leftMouseDown, anchor, MouseButton::left, 1});
        break;
    case RemoteInput::Action::buttonUp: releaseHeldMouseButton(); break;
    case RemoteInput::Action::scroll:
        m_events.post(ScrollWheelEvent{roundedAwayFromZero(message.y), roundedAwayFromZero(message.x)});
        break;
    case RemoteInput::Action::keyPress:
        if (message.keyCode && *message.keyCode <= highestKeyCode)
            postKeyPress(*message.keyCode, message.modifiers.value_or(QList<KeyboardModifier>()));
        break;
    }
}

void RemoteInputInjector::postClick(QPointF anchor)
{
    const Clock::TimePoint now = m_clock.now();
    const bool isDoubleClick =
        m_lastClickAt && now - *m_lastClickAt <= m_events.doubleClickInterval() &&
        std::hypot(anchor.x() - m_lastClickPoint.x(), anchor.y() - m_lastClickPoint.y()) < doubleClickDistance;
    const int clickState = isDoubleClick ? 2 : 1;
    m_events.post(MouseEvent{MouseEventType::leftMouseDown, anchor, MouseButton::left, clickState});
    m_events.post(MouseEvent{MouseEventType::leftMouseUp, anchor, MouseButton::left, clickState});
    // After a double click the next click starts afresh, so a third quick click is single again.
    if (isDoubleClick)
        m_lastClickAt.reset();
    else
        m_lastClickAt = m_clock.now();
    m_lastClickPoint = anchor;
}

void RemoteInputInjector::postKeyPress(quint16 keyCode, const QList<KeyboardModifier> &modifiers)
{
    QList<ModifierKey> pressed;
    for (const ModifierKey &key : modifierKeys) {
        if (modifiers.contains(key.modifier))
            pressed.append(key);
    }

    quint64 flags = 0;
    for (const ModifierKey &key : pressed) {
        flags |= key.flag;
        m_events.post(KeyboardEvent{key.keyCode, true, true, flags});
    }
    m_events.post(KeyboardEvent{keyCode, true, false, flags});
    m_events.post(KeyboardEvent{keyCode, false, false, flags});
    for (qsizetype i = pressed.size() - 1; i >= 0; --i) {
        flags &= ~pressed.at(i).flag;
        m_events.post(KeyboardEvent{pressed.at(i).keyCode, false, true, flags});
    }
}

void RemoteInputInjector::releaseHeldMouseButton()
{
    if (!m_mouseIsDown)
        return;
    // Not clamped: the button goes up wherever the pointer is now.
    const QPointF location = m_events.pointerLocation().value_or(QPointF(0, 0));
    m_events.post(MouseEvent{MouseEventType::leftMouseUp, location, MouseButton::left, 1});
    m_mouseIsDown = false;
}

} // namespace tarnwick
