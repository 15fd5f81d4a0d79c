// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ImageDamage.h"
#include "Tarnwick/platform/linux/X11Connection.h"

#include <QRect>
#include <QString>

#include <optional>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace tarnwick {

// What the X server says has changed on the screen, root window and every window on it, since
// the last look. The server sends one DAMAGE notify when damage appears after a look and nothing
// more until the next, so a busy screen costs one event per frame.
class X11ScreenDamage {
public:
    // Why the server cannot tell, if it cannot: it needs DAMAGE 1.1 and XFIXES 2. Asks the
    // versions, which the server needs before either extension is used; a connection that fails
    // meanwhile is the caller's to report.
    [[nodiscard]] static std::optional<QString> unsupportedReason(const X11Connection &connection);

    // Starts collecting; the connection must outlive this object.
    explicit X11ScreenDamage(const X11Connection &connection);
    ~X11ScreenDamage();
    X11ScreenDamage(const X11ScreenDamage &) = delete;
    X11ScreenDamage &operator=(const X11ScreenDamage &) = delete;

    // The event number of the notify.
    [[nodiscard]] std::uint8_t notifyEvent() const;

    // Takes all damage so far, which re-arms the notify: the part of it on the frame, in the
    // frame's pixels. None when the server did not answer.
    [[nodiscard]] std::optional<ImageDamage> take(QRect frame);

private:
    const X11Connection &m_connection;
    xcb_damage_damage_t m_damage = 0;
    xcb_xfixes_region_t m_region = 0;
};

} // namespace tarnwick
