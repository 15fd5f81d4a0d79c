// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tarnwick {

class WaylandConnection;

// Screen capture on a wlroots compositor: its outputs in logical points, the first one as the
// main display, read from the session's connection, which the main thread's event loop keeps
// current. Each capture opens a connection of its own on the capture thread.
class WlrScreenCaptureService final : public ScreenCaptureService {
public:
    // session: the main thread's watched connection to the compositor named waylandDisplayName
    // (as in WAYLAND_DISPLAY; empty means this session's), shared with the input side; null when
    // the compositor could not be reached, which unreachable tells why.
    explicit WlrScreenCaptureService(std::shared_ptr<const WaylandConnection> session, QString unreachable = {},
                                     QByteArray waylandDisplayName = {});

    [[nodiscard]] Result<QList<CaptureDisplay>, QString> shareableDisplays() override;
    [[nodiscard]] std::unique_ptr<ScreenCapture> makeScreenCapture() override;

    // The compositor and the protocols capture uses, for --version.
    [[nodiscard]] static QString describe(const WaylandConnection &connection);

private:
    std::shared_ptr<const WaylandConnection> m_session;
    QString m_unreachable;
    QByteArray m_waylandDisplayName;
};

} // namespace tarnwick
