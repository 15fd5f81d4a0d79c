// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11Connection.h"

#include <QtGlobal>

#include <xcb/randr.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

Result<std::unique_ptr<X11Connection>, QString> X11Connection::open(const QByteArray &displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty()) {
        return u"This session has no X display (DISPLAY is not set)."_s;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return u"Can’t connect to the X display “%1”."_s.arg(QString::fromLocal8Bit(name));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return u"The X display “%1” has no screen %2."_s.arg(QString::fromLocal8Bit(name)).arg(screenNumber);
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screens.data, QString::fromLocal8Bit(name)));
}

X11Connection::X11Connection(xcb_connection_t *connection, const xcb_screen_t *screen, QString displayName)
    : m_connection(connection), m_screen(screen), m_displayName(std::move(displayName))
{
}

X11Connection::~X11Connection()
{
    xcb_disconnect(m_connection);
}

const xcb_query_extension_reply_t *X11Connection::extension(xcb_extension_t *extension) const
{
    const xcb_query_extension_reply_t *reply = xcb_get_extension_data(m_connection, extension);
    return reply != nullptr && reply->present != 0 ? reply : nullptr;
}

Result<QList<X11Connection::Monitor>, QString> X11Connection::randrMonitors() const
{
    const QString unsupported = u"The X server doesn’t list its monitors (it lacks RandR 1.5)."_s;
    if (extension(&xcb_randr_id) == nullptr) {
        return unsupported;
    }
    const XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(m_connection, xcb_randr_query_version(m_connection, 1, 5), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5)) {
        return hasFailed() ? lostConnection() : unsupported;
    }
    const XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(m_connection, xcb_randr_get_monitors(m_connection, root(), 1), nullptr));
    if (!reply) {
        return lostConnection();
    }
    QList<Monitor> monitors;
    bool primaryFound = false;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t &info = *it.data;
        const Monitor monitor{info.name, QRect(info.x, info.y, info.width, info.height)};
        if (info.primary != 0 && !primaryFound) {
            primaryFound = true;
            monitors.prepend(monitor);
        } else {
            monitors.append(monitor);
        }
    }
    return monitors;
}

Result<QList<CaptureDisplay>, QString> X11Connection::monitors() const
{
    const Result<QList<Monitor>, QString> monitors = randrMonitors();
    if (!monitors) {
        return monitors.failure();
    }
    // All requests before any reply, so the names cost one round trip.
    QList<xcb_get_atom_name_cookie_t> nameCookies;
    for (const Monitor &monitor : monitors.value()) {
        nameCookies.append(xcb_get_atom_name(m_connection, monitor.name));
    }
    QList<CaptureDisplay> displays;
    for (qsizetype index = 0; index < nameCookies.size(); ++index) {
        const XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(m_connection, nameCookies.at(index), nullptr));
        if (!name) {
            for (qsizetype rest = index + 1; rest < nameCookies.size(); ++rest) {
                xcb_discard_reply(m_connection, nameCookies.at(rest).sequence);
            }
            return lostConnection();
        }
        displays.append(
            {QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())),
             monitors.value().at(index).frame});
    }
    return displays;
}

QString X11Connection::lostConnection() const
{
    return u"The connection to the X display “%1” was lost."_s.arg(m_displayName);
}

} // namespace tarnwick
