// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11EventServices.h"

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11Log.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarnwick {

namespace {

// The wheel buttons as X toolkits read them. Positive wheel values scroll up and left, as on the Mac.
constexpr xcb_button_t scrollUpButton = 4;
constexpr xcb_button_t scrollDownButton = 5;
constexpr xcb_button_t scrollLeftButton = 6;
constexpr xcb_button_t scrollRightButton = 7;

struct RootPosition {
    qint16 x;
    qint16 y;
};

// The pixel the point lies in; none for a point that names no place.
std::optional<RootPosition> rootPosition(QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return std::nullopt;
    }
    const auto coordinate = [](double value) {
        return qint16(std::clamp(std::floor(value), double(std::numeric_limits<qint16>::min()),
                                 double(std::numeric_limits<qint16>::max())));
    };
    return RootPosition{coordinate(point.x()), coordinate(point.y())};
}

void fakeInput(X11Connection &connection, std::uint8_t type, std::uint8_t detail, RootPosition position = {0, 0})
{
    xcb_test_fake_input(connection.get(), type, detail, XCB_CURRENT_TIME, connection.root(), position.x, position.y,
                        XCB_NONE);
}

// Sends at once, so input is not held back in the buffer, and drops any errors the server
// returned for earlier requests: nobody reads this connection's events otherwise.
void flush(X11Connection &connection)
{
    xcb_flush(connection.get());
    while (XcbReply<xcb_generic_event_t>(xcb_poll_for_event(connection.get()))) {
    }
}

void postWheelSteps(X11Connection &connection, qint64 steps, xcb_button_t positiveButton, xcb_button_t negativeButton)
{
    const xcb_button_t button = steps > 0 ? positiveButton : negativeButton;
    for (qint64 step = 0; step < std::abs(steps); ++step) {
        fakeInput(connection, XCB_BUTTON_PRESS, button);
        fakeInput(connection, XCB_BUTTON_RELEASE, button);
    }
}

} // namespace

X11EventServices::X11EventServices(std::chrono::milliseconds doubleClickInterval, QByteArray xDisplayName)
    : m_doubleClickInterval(doubleClickInterval), m_xDisplayName(std::move(xDisplayName))
{
}

X11EventServices::~X11EventServices() = default;

X11Connection *X11EventServices::connection()
{
    if (!m_connection || m_connection->hasFailed()) {
        Result<std::unique_ptr<X11Connection>, QString> opened = X11Connection::open(m_xDisplayName);
        if (!opened) {
            m_connection.reset();
            if (opened.failure() != std::exchange(m_unreachable, opened.failure()))
                qCDebug(lcX11, "No input: %s", qUtf8Printable(m_unreachable));
            return nullptr;
        }
        m_connection = std::move(opened).value();
        m_unreachable.clear();
        qCDebug(lcX11, "Input goes to the X display %s, which %s XTest", qUtf8Printable(m_connection->displayName()),
                m_connection->extension(&xcb_test_id) != nullptr ? "has" : "lacks");
    }
    return m_connection.get();
}

bool X11EventServices::preflightScreenCaptureAccess()
{
    X11Connection *x = connection();
    if (x == nullptr) {
        return false;
    }
    // A server that lets us read one pixel of the root window lets us read the screen.
    const XcbReply<xcb_get_image_reply_t> pixel(xcb_get_image_reply(
        x->get(), xcb_get_image(x->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), 0, 0, 1, 1, ~0U), nullptr));
    return pixel != nullptr;
}

bool X11EventServices::preflightPostEventAccess()
{
    X11Connection *x = connection();
    if (x == nullptr || x->extension(&xcb_test_id) == nullptr) {
        return false;
    }
    // Asked of the server each time, so a server that went away answers no.
    const XcbReply<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(x->get(), xcb_test_get_version(x->get(), 2, 2), nullptr));
    return version != nullptr;
}

DisplayID X11EventServices::mainDisplayID()
{
    X11Connection *x = connection();
    if (x == nullptr) {
        return {};
    }
    const Result<QList<CaptureDisplay>, QString> monitors = x->monitors();
    return monitors && !monitors.value().isEmpty() ? monitors.value().first().displayID : DisplayID();
}

QRectF X11EventServices::displayBounds(const DisplayID &display)
{
    X11Connection *x = connection();
    if (x == nullptr) {
        return {};
    }
    const Result<QList<CaptureDisplay>, QString> monitors = x->monitors();
    if (!monitors) {
        return {};
    }
    for (const CaptureDisplay &monitor : monitors.value()) {
        if (monitor.displayID == display) {
            return monitor.frame;
        }
    }
    return {};
}

std::optional<QPointF> X11EventServices::pointerLocation()
{
    X11Connection *x = connection();
    if (x == nullptr) {
        return std::nullopt;
    }
    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(x->get(), xcb_query_pointer(x->get(), x->root()), nullptr));
    // On another screen of the server the position is not in our root window's coordinates.
    if (!pointer || pointer->same_screen == 0) {
        return std::nullopt;
    }
    return QPointF(pointer->root_x, pointer->root_y);
}

void X11EventServices::post(const InputEvent &event)
{
    X11Connection *x = connection();
    if (x == nullptr) {
        return;
    }
    if (const auto *mouse = std::get_if<MouseEvent>(&event)) {
        postMouse(*x, *mouse);
    } else if (const auto *scroll = std::get_if<ScrollWheelEvent>(&event)) {
        postScroll(*x, *scroll);
    } else {
        postKey(*x, std::get<KeyboardEvent>(event));
    }
    flush(*x);
}

QString X11EventServices::describe(const X11Connection &connection)
{
    using namespace Qt::StringLiterals;
    if (connection.extension(&xcb_test_id) == nullptr) {
        return u"none: the X server on %1 lacks XTEST"_s.arg(connection.displayName());
    }
    return u"XTest on "_s + connection.displayName();
}

void X11EventServices::postMouse(X11Connection &connection, const MouseEvent &event)
{
    const std::optional<RootPosition> position = rootPosition(event.location);
    if (!position) {
        return;
    }
    // The click state is left out: X makes a double click of two clicks close in time by itself.
    fakeInput(connection, XCB_MOTION_NOTIFY, 0 /* absolute */, *position);
    const xcb_button_t button = event.button == MouseButton::left ? XCB_BUTTON_INDEX_1 : XCB_BUTTON_INDEX_3;
    switch (event.type) {
    case MouseEventType::leftMouseDown:
    case MouseEventType::rightMouseDown: fakeInput(connection, XCB_BUTTON_PRESS, button); break;
    case MouseEventType::leftMouseUp:
    case MouseEventType::rightMouseUp: fakeInput(connection, XCB_BUTTON_RELEASE, button); break;
    case MouseEventType::mouseMoved:
    case MouseEventType::leftMouseDragged: break;
    }
}

void X11EventServices::postScroll(X11Connection &connection, const ScrollWheelEvent &event)
{
    const WheelSteps::Steps steps = m_wheelSteps.take(event);
    postWheelSteps(connection, steps.vertical, scrollUpButton, scrollDownButton);
    postWheelSteps(connection, steps.horizontal, scrollLeftButton, scrollRightButton);
}

void X11EventServices::postKey(X11Connection &connection, const KeyboardEvent &event)
{
    for (const KeyTransition &transition : keyTransitions(event)) {
        fakeInput(connection, transition.pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                  std::uint8_t(transition.evdevCode + x11KeyCodeOffset));
    }
}

} // namespace tarnwick
