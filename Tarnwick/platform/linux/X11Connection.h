// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/common/Result.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tarnwick {

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); } // NOLINT(cppcoreguidelines-no-malloc)
};

// An XCB reply or event, which the caller frees with free().
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One client connection to an X server. XCB rather than Xlib because a server that goes away is
// an error on the connection here, where Xlib would end the whole program.
class X11Connection {
public:
    // displayName as in DISPLAY; empty means the DISPLAY of this session.
    [[nodiscard]] static Result<std::unique_ptr<X11Connection>, QString> open(const QByteArray &displayName);

    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    [[nodiscard]] xcb_connection_t *get() const { return m_connection; }
    [[nodiscard]] const xcb_screen_t &screen() const { return *m_screen; }
    [[nodiscard]] xcb_window_t root() const { return m_screen->root; }
    [[nodiscard]] const QString &displayName() const { return m_displayName; }
    [[nodiscard]] bool hasFailed() const { return xcb_connection_has_error(m_connection) != 0; }

    // The RandR monitors by name, the primary one first (else in the server's order). Need RandR 1.5.
    [[nodiscard]] Result<QList<CaptureDisplay>, QString> monitors() const;

    // Whether the extension is present, without asking the server again.
    [[nodiscard]] const xcb_query_extension_reply_t *extension(xcb_extension_t *extension) const;

private:
    // A RandR monitor as the server names it: by the atom of its name.
    struct Monitor {
        xcb_atom_t name;
        QRect frame;
    };

    [[nodiscard]] Result<QList<Monitor>, QString> randrMonitors() const;
    [[nodiscard]] QString lostConnection() const;

    X11Connection(xcb_connection_t *connection, const xcb_screen_t *screen, QString displayName);

    xcb_connection_t *m_connection;
    const xcb_screen_t *m_screen;
    QString m_displayName;
};

} // namespace tarnwick
