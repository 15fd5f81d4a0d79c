// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"

#include <QByteArray>
#include <QString>

namespace tarnwick {

class X11Connection;

// Screen capture on an X server: its RandR monitors, the primary one as the main display.
class X11ScreenCaptureService final : public ScreenCaptureService {
public:
    // xDisplayName as in DISPLAY; empty means this session's DISPLAY.
    explicit X11ScreenCaptureService(QByteArray xDisplayName = {}) : m_xDisplayName(std::move(xDisplayName)) {}

    [[nodiscard]] Result<QList<CaptureDisplay>, QString> shareableDisplays() override;
    [[nodiscard]] std::unique_ptr<ScreenCapture> makeScreenCapture() override;

    // The X server and which of the extensions capture uses it offers, for --version.
    [[nodiscard]] static QString describe(const X11Connection &connection);

private:
    QByteArray m_xDisplayName;
};

} // namespace tarnwick
