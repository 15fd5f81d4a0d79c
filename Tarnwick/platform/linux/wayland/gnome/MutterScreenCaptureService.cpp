// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterScreenCaptureService.h"

#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterScreenCapture.h"

namespace tarnwick {

Result<QList<CaptureDisplay>, QString> MutterScreenCaptureService::shareableDisplays()
{
    return m_desktop->displayConfig().displays();
}

std::unique_ptr<ScreenCapture> MutterScreenCaptureService::makeScreenCapture()
{
    return std::make_unique<MutterScreenCapture>(m_desktop);
}

} // namespace tarnwick
