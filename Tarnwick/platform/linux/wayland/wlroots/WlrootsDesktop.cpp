// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrootsDesktop.h"

#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrEventServices.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrInputLog.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCaptureService.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

bool offersWlrootsProtocols(const WaylandConnection &connection)
{
    return connection.offeredVersion("zwlr_screencopy_manager_v1").value_or(0) >= 2 &&
           connection.offeredVersion("zwlr_virtual_pointer_manager_v1") &&
           connection.offeredVersion("zwp_virtual_keyboard_manager_v1");
}

bool sessionOffersWlrootsProtocols()
{
    const Result<std::unique_ptr<WaylandConnection>, QString> connection = WaylandConnection::open({});
    return connection && offersWlrootsProtocols(*connection.value());
}

WlrootsDesktop makeWlrootsDesktop(std::chrono::milliseconds doubleClickInterval)
{
    Result<std::unique_ptr<WaylandConnection>, QString> opened = WaylandConnection::open({});
    if (!opened) {
        qCWarning(lcWlrInput, "No input and no capture: %s", qUtf8Printable(opened.failure()));
        return {.events = std::make_unique<WlrEventServices>(nullptr, doubleClickInterval),
                .screenCapture = std::make_unique<WlrScreenCaptureService>(nullptr, opened.failure())};
    }
    const std::shared_ptr<WaylandConnection> session = std::move(opened).value();
    WlrootsDesktop desktop{.events = std::make_unique<WlrEventServices>(session, doubleClickInterval),
                           .screenCapture = std::make_unique<WlrScreenCaptureService>(session)};
    // The input side has read the person's layout; from here on nothing waits.
    session->watch({});
    return desktop;
}

QStringList describeWlrootsDesktop()
{
    const Result<std::unique_ptr<WaylandConnection>, QString> connection = WaylandConnection::open({});
    if (!connection) {
        const QString none = u"none: "_s + connection.failure();
        return {u"Screen capture: "_s + none, u"Input: "_s + none};
    }
    return {u"Screen capture: "_s + WlrScreenCaptureService::describe(*connection.value()),
            u"Input: "_s + WlrEventServices::describe(*connection.value())};
}

} // namespace tarnwick
