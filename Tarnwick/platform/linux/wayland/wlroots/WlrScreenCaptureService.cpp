// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCaptureService.h"

#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrScreenCapture.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

WlrScreenCaptureService::WlrScreenCaptureService(std::shared_ptr<const WaylandConnection> session, QString unreachable,
                                                 QByteArray waylandDisplayName)
    : m_session(std::move(session)), m_unreachable(std::move(unreachable)),
      m_waylandDisplayName(std::move(waylandDisplayName))
{
}

Result<QList<CaptureDisplay>, QString> WlrScreenCaptureService::shareableDisplays()
{
    if (!m_session) {
        return m_unreachable;
    }
    if (m_session->hasFailed()) {
        return m_session->lostConnection();
    }
    QList<CaptureDisplay> displays;
    for (const WaylandOutput &output : m_session->outputs()) {
        displays.append({.displayID = output.name, .frame = output.geometry.logicalFrame()});
    }
    if (displays.isEmpty()) {
        return u"The Wayland display “%1” has no outputs."_s.arg(m_session->displayName());
    }
    return displays;
}

std::unique_ptr<ScreenCapture> WlrScreenCaptureService::makeScreenCapture()
{
    return std::make_unique<WlrScreenCapture>(m_waylandDisplayName);
}

QString WlrScreenCaptureService::describe(const WaylandConnection &connection)
{
    const std::optional<quint32> screencopy = connection.offeredVersion("zwlr_screencopy_manager_v1");
    if (!screencopy) {
        return u"none: the compositor on %1 offers no zwlr_screencopy_manager_v1"_s.arg(connection.displayName());
    }
    return u"wlroots screencopy version %1 on %2"_s.arg(*screencopy).arg(connection.displayName());
}

} // namespace tarnwick
