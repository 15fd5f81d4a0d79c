// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11ScreenCapture.h"

#include <QStringList>

#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <array>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

struct CaptureExtension {
    xcb_extension_t *id;
    QLatin1StringView name; // as the X server names it
};

// Monitors, changes and the pointer's image are needed; shared memory makes grabs cheaper, and
// XInput 2 tells when the pointer moved.
const std::array<CaptureExtension, 5> captureExtensions{{
    {&xcb_randr_id, "RANDR"_L1},
    {&xcb_damage_id, "DAMAGE"_L1},
    {&xcb_xfixes_id, "XFIXES"_L1},
    {&xcb_shm_id, "MIT-SHM"_L1},
    {&xcb_input_id, "XInputExtension"_L1},
}};

// "A, B and C".
QString listed(const QStringList &names)
{
    if (names.size() < 2) {
        return names.join(QString());
    }
    return names.first(names.size() - 1).join(u", "_s) + u" and "_s + names.last();
}

} // namespace

Result<QList<CaptureDisplay>, QString> X11ScreenCaptureService::shareableDisplays()
{
    const Result<std::unique_ptr<X11Connection>, QString> connection = X11Connection::open(m_xDisplayName);
    if (!connection) {
        return connection.failure();
    }
    return connection.value()->monitors();
}

std::unique_ptr<ScreenCapture> X11ScreenCaptureService::makeScreenCapture()
{
    return std::make_unique<X11ScreenCapture>(m_xDisplayName);
}

QString X11ScreenCaptureService::describe(const X11Connection &connection)
{
    QStringList offered;
    QStringList missing;
    for (const CaptureExtension &extension : captureExtensions) {
        (connection.extension(extension.id) != nullptr ? offered : missing).append(extension.name);
    }
    QString description = u"X11 on "_s + connection.displayName();
    if (!offered.isEmpty()) {
        description += u", with "_s + listed(offered);
    }
    if (!missing.isEmpty()) {
        description += (offered.isEmpty() ? u", without "_s : u"; without "_s) + listed(missing);
    }
    return description;
}

} // namespace tarnwick
