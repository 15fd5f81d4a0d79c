// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrEventServices.h"

#include "Tarnwick/platform/linux/EvdevKeyMap.h"
#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrInputLog.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrKeymapSource.h"

#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr quint32 seatVersion = 5;
constexpr quint32 pointerManagerVersion = 2;
constexpr quint32 keyboardManagerVersion = 1;

constexpr quint64 capsLockFlag = 0x10000;

// Event times in milliseconds of a clock that only goes forward; the compositor looks only at
// their differences.
quint32 eventTime()
{
    return quint32(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The rectangle around every output: absolute motion is a fraction of it.
QRect layoutBox(const QList<WaylandOutput> &outputs)
{
    QRect box;
    for (const WaylandOutput &output : outputs) {
        box = box.united(output.geometry.logicalFrame());
    }
    return box;
}

// Hands the keymap to the compositor in memory of its own, with the terminating zero it expects.
bool uploadKeymap(zwp_virtual_keyboard_v1 *keyboard, const QByteArray &keymap)
{
    const int fd = ::memfd_create("tarnwick-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto size = std::size_t(keymap.size()) + 1;
    bool written = ::ftruncate(fd, off_t(size)) == 0;
    if (written) {
        void *memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        written = memory != MAP_FAILED;
        if (written) {
            std::memcpy(memory, keymap.constData(), size); // QByteArray's data ends with a zero
            ::munmap(memory, size);
        }
    }
    if (written) {
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, quint32(size));
    }
    ::close(fd);
    return written;
}

} // namespace

WlrEventServices::WlrEventServices(std::shared_ptr<WaylandConnection> session,
                                   std::chrono::milliseconds doubleClickInterval)
    : m_session(std::move(session)), m_doubleClickInterval(doubleClickInterval)
{
    if (!m_session) {
        return;
    }
    m_seat = static_cast<wl_seat *>(m_session->bind(&wl_seat_interface, seatVersion));
    m_pointerManager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
        m_session->bind(&zwlr_virtual_pointer_manager_v1_interface, pointerManagerVersion));
    m_keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        m_session->bind(&zwp_virtual_keyboard_manager_v1_interface, keyboardManagerVersion));
    createDevices();
    m_session->flush();
}

WlrEventServices::~WlrEventServices()
{
    if (m_pointer != nullptr) {
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    }
    if (m_keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    }
    if (m_pointerManager != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(m_pointerManager);
    }
    if (m_keyboardManager != nullptr) {
        zwp_virtual_keyboard_manager_v1_destroy(m_keyboardManager);
    }
    if (m_seat != nullptr) {
        if (wl_seat_get_version(m_seat) >= seatVersion) {
            wl_seat_release(m_seat);
        } else {
            wl_seat_destroy(m_seat);
        }
    }
    if (m_session) {
        m_session->flush();
    }
}

void WlrEventServices::createDevices()
{
    if (m_seat == nullptr || m_pointerManager == nullptr || m_keyboardManager == nullptr) {
        qCDebug(lcWlrInput, "No input: %s lacks a seat, a virtual pointer or a virtual keyboard",
                qUtf8Printable(m_session->displayName()));
        return;
    }
    PersonsKeyboard persons = readPersonsKeyboard(*m_session);
    if (!persons.keyboard) {
        qCWarning(lcWlrInput, "No keyboard layout compiled, neither the compositor’s nor the XKB defaults");
        return;
    }
    m_layout = std::move(persons.keyboard);
    // Without output the pointer moves in the layout of all outputs, which follows outputs that
    // come and go.
    m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_pointerManager, m_seat);
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_keyboardManager, m_seat);
    if (!uploadKeymap(m_keyboard, m_layout->keymapText())) {
        qCWarning(lcWlrInput, "Couldn’t hand the keyboard layout to the compositor");
        zwp_virtual_keyboard_v1_destroy(std::exchange(m_keyboard, nullptr));
        return;
    }
    qCDebug(lcWlrInput, "Input goes to %s, keys in the layout “%s” from %s", qUtf8Printable(m_session->displayName()),
            qUtf8Printable(m_layout->layoutName()), qUtf8Printable(persons.source));
}

bool WlrEventServices::preflightScreenCaptureAccess()
{
    return m_session && !m_session->hasFailed() &&
           m_session->offeredVersion("zwlr_screencopy_manager_v1").value_or(0) >= 2 &&
           m_session->offeredVersion("wl_shm");
}

bool WlrEventServices::preflightPostEventAccess()
{
    return m_session && !m_session->hasFailed() && m_pointer != nullptr && m_keyboard != nullptr;
}

DisplayID WlrEventServices::mainDisplayID()
{
    if (!m_session) {
        return {};
    }
    const QList<WaylandOutput> outputs = m_session->outputs();
    return outputs.isEmpty() ? DisplayID() : outputs.first().name;
}

QRectF WlrEventServices::displayBounds(const DisplayID &display)
{
    if (!m_session) {
        return {};
    }
    const std::optional<WaylandOutput> output = m_session->output(display);
    return output ? QRectF(output->geometry.logicalFrame()) : QRectF();
}

std::optional<QPointF> WlrEventServices::pointerLocation()
{
    if (m_pointerPosition || !m_session) {
        return m_pointerPosition;
    }
    const QList<WaylandOutput> outputs = m_session->outputs();
    if (outputs.isEmpty()) {
        return std::nullopt;
    }
    return QRectF(outputs.first().geometry.logicalFrame()).center();
}

void WlrEventServices::post(const InputEvent &event)
{
    if (!preflightPostEventAccess()) {
        return;
    }
    if (const auto *mouse = std::get_if<MouseEvent>(&event)) {
        postMouse(*mouse);
    } else if (const auto *scroll = std::get_if<ScrollWheelEvent>(&event)) {
        postScroll(*scroll);
    } else {
        postKey(std::get<KeyboardEvent>(event));
    }
    m_session->flush();
}

QString WlrEventServices::describe(const WaylandConnection &connection)
{
    const std::optional<quint32> pointer = connection.offeredVersion("zwlr_virtual_pointer_manager_v1");
    const std::optional<quint32> keyboard = connection.offeredVersion("zwp_virtual_keyboard_manager_v1");
    if (!pointer || !keyboard) {
        return u"none: the compositor on %1 offers no %2"_s.arg(connection.displayName(),
                                                                !pointer ? u"zwlr_virtual_pointer_manager_v1"_s
                                                                         : u"zwp_virtual_keyboard_manager_v1"_s);
    }
    return u"wlroots virtual pointer version %1 and virtual keyboard version %2 on %3"_s.arg(*pointer)
        .arg(*keyboard)
        .arg(connection.displayName());
}

void WlrEventServices::postMouse(const MouseEvent &event)
{
    const QRect box = layoutBox(m_session->outputs());
    if (box.isEmpty() || !std::isfinite(event.location.x()) || !std::isfinite(event.location.y())) {
        return;
    }
    // The point's pixel, as a whole number of points into the layout, of as many as it has.
    const auto offset = [](double value, int origin, int extent) {
        return quint32(std::clamp(std::floor(value) - origin, 0.0, double(extent - 1)));
    };
    const quint32 time = eventTime();
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, time, offset(event.location.x(), box.x(), box.width()),
                                            offset(event.location.y(), box.y(), box.height()), quint32(box.width()),
                                            quint32(box.height()));
    m_pointerPosition = event.location;
    // The click state is left out: applications make a double click of two clicks close in time.
    const quint32 button = event.button == MouseButton::left ? BTN_LEFT : BTN_RIGHT;
    switch (event.type) {
    case MouseEventType::leftMouseDown:
    case MouseEventType::rightMouseDown:
        zwlr_virtual_pointer_v1_button(m_pointer, time, button, WL_POINTER_BUTTON_STATE_PRESSED);
        break;
    case MouseEventType::leftMouseUp:
    case MouseEventType::rightMouseUp:
        zwlr_virtual_pointer_v1_button(m_pointer, time, button, WL_POINTER_BUTTON_STATE_RELEASED);
        break;
    case MouseEventType::mouseMoved:
    case MouseEventType::leftMouseDragged: break;
    }
    zwlr_virtual_pointer_v1_frame(m_pointer);
}

void WlrEventServices::postScroll(const ScrollWheelEvent &event)
{
    const WheelSteps::Steps steps = m_wheelSteps.take(event);
    if (steps.vertical == 0 && steps.horizontal == 0) {
        return;
    }
    const quint32 time = eventTime();
    zwlr_virtual_pointer_v1_axis_source(m_pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
    // Wayland's axes grow down and right, the phone's wheels up and left.
    const auto turn = [&](quint32 axis, qint64 wheelSteps) {
        if (wheelSteps == 0) {
            return;
        }
        const auto discrete = int32_t(
            std::clamp<qint64>(-wheelSteps, INT32_MIN / axisValuePerWheelStep, INT32_MAX / axisValuePerWheelStep));
        zwlr_virtual_pointer_v1_axis_discrete(m_pointer, time, axis,
                                              wl_fixed_from_int(discrete * axisValuePerWheelStep), discrete);
    };
    turn(WL_POINTER_AXIS_VERTICAL_SCROLL, steps.vertical);
    turn(WL_POINTER_AXIS_HORIZONTAL_SCROLL, steps.horizontal);
    zwlr_virtual_pointer_v1_frame(m_pointer);
}

void WlrEventServices::postKey(const KeyboardEvent &event)
{
    const std::optional<int> evdev = evdevKeyCode(event.virtualKey);
    if (!evdev) {
        return;
    }
    if (!event.flagsChanged) {
        // The modifiers are the keys held down, which the flags-changed events around this key
        // press and release.
        sendKey(*evdev, event.keyDown);
        return;
    }
    const quint64 flag = modifierFlag(event.virtualKey);
    if (flag == capsLockFlag) {
        // Caps Lock locks on one press and unlocks on the next. Each change of the flag toggles
        // it, so a key sent with capsLock comes out capitalised and the lock is as it was after.
        sendKey(*evdev, true);
        sendKey(*evdev, false);
    } else if (flag != 0) {
        sendKey(*evdev, (event.flags & flag) != 0);
    }
}

// The compositor takes a virtual keyboard's modifiers as the keyboard says them, not from its
// keys: they follow each key as the layout has it.
void WlrEventServices::sendKey(int evdevKey, bool down)
{
    zwp_virtual_keyboard_v1_key(m_keyboard, eventTime(), quint32(evdevKey),
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (m_layout->updateKey(evdevKey, down)) {
        const XkbKeyboard::Modifiers modifiers = m_layout->modifiers();
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, modifiers.depressed, modifiers.latched, modifiers.locked,
                                          modifiers.group);
    }
}

} // namespace tarnwick
