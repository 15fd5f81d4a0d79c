// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCaptureService.h"

#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCapture.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

Result<QList<CaptureDisplay>, QString> PortalScreenCaptureService::shareableDisplays()
{
    if (const std::optional<CaptureDisplay> display = m_desktop.display())
        return QList<CaptureDisplay>{*display};
    return u"Screen sharing hasn’t been allowed on this desktop."_s;
}

std::unique_ptr<ScreenCapture> PortalScreenCaptureService::makeScreenCapture()
{
    return std::make_unique<PortalScreenCapture>(m_desktop);
}

void PortalScreenCaptureService::beginSharing(const SharingReady &ready)
{
    m_desktop.beginSharing(ready);
}

void PortalScreenCaptureService::endSharing()
{
    m_desktop.endSharing();
}

bool PortalScreenCaptureService::asksEachTimeSharingStarts() const
{
    return m_desktop.asksEachTime();
}

} // namespace tarnwick
