// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/DesktopBackends.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterEventServices.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterScreenCaptureService.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalEventServices.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCaptureService.h"
#include "Tarnwick/platform/linux/wayland/wlroots/WlrootsDesktop.h"

#include <QDBusConnection>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// Each Wayland family adds itself here, most direct first: its own protocols, then a desktop's
// own API, then the portal, which asks the person.
QList<WaylandCandidate> waylandCandidates()
{
    return {
        {BackendFamily::wlroots, [] { return sessionOffersWlrootsProtocols(); }},
        {BackendFamily::mutter, [] { return !MutterDesktop(QDBusConnection::sessionBus()).probe(); }},
        // The portal is asked nothing: it comes last, and so is taken whether offered or not.
        {BackendFamily::portal, [] { return true; }},
    };
}

QStringList describeMutter()
{
    MutterDesktop desktop(QDBusConnection::sessionBus());
    if (const std::optional<QString> failure = desktop.probe()) {
        const QString none = u"none: GNOME’s remote-desktop API can’t be used here (%1)"_s.arg(*failure);
        return {u"Screen capture: "_s + none, u"Input: "_s + none};
    }
    QStringList monitors;
    for (const CaptureDisplay &display : desktop.displayConfig().displays().value())
        monitors.append(u"%1 %2×%3"_s.arg(display.displayID).arg(display.width()).arg(display.height()));
    return {u"Screen capture: mutter’s ScreenCast through PipeWire, monitors "_s + monitors.join(u", "_s),
            u"Input: mutter’s RemoteDesktop session"_s};
}

DesktopBackend makePortalBackend(std::chrono::milliseconds doubleClickInterval, SecureStore &secureStore)
{
    auto desktop = std::make_unique<PortalDesktop>(QDBusConnection::sessionBus(), secureStore);
    desktop->probe();
    auto events = std::make_unique<PortalEventServices>(*desktop, doubleClickInterval);
    auto screenCapture = std::make_unique<PortalScreenCaptureService>(*desktop);
    // Queued: the receiver may let the session go, which is not to happen inside its own signal.
    auto watch = [portalDesktop = desktop.get()](QObject &receiver, std::function<void(const QString &)> ended) {
        QObject::connect(portalDesktop, &PortalDesktop::sessionEnded, &receiver, std::move(ended),
                         Qt::QueuedConnection);
    };
    return {.family = BackendFamily::portal,
            .desktop = std::move(desktop),
            .events = std::move(events),
            .screenCapture = std::move(screenCapture),
            .watchSharingGrant = std::move(watch)};
}

QStringList describePortal()
{
    const QStringList offer = PortalDesktop::describe(QDBusConnection::sessionBus());
    return {u"Screen capture: "_s + offer.value(0), u"Input: "_s + offer.value(1)};
}

QStringList describeX11(const SessionDisplays &displays)
{
    if (displays.x11) {
        const Result<std::unique_ptr<X11Connection>, QString> connection =
            X11Connection::open(displays.x11->toLocal8Bit());
        if (connection) {
            return {u"Screen capture: "_s + X11ScreenCaptureService::describe(*connection.value()),
                    u"Input: "_s + X11EventServices::describe(*connection.value())};
        }
    }
    const QString none = displays.wayland
                             ? u"none: the x11 backend needs an X display, and this session has only the Wayland "
                               "display “%1”"_s.arg(*displays.wayland)
                             : u"none: no X11 or Wayland display is available"_s;
    return {u"Screen capture: "_s + none, u"Input: "_s + none};
}

} // namespace

BackendFamily sessionBackend(std::optional<BackendFamily> requested, const SessionDisplays &displays,
                             const QProcessEnvironment &environment)
{
    if (requested) {
        return *requested;
    }
    return chooseBackend(isWaylandSession(displays, environment), waylandCandidates());
}

DesktopBackend makeDesktopBackend(BackendFamily family, std::chrono::milliseconds doubleClickInterval,
                                  SecureStore &secureStore)
{
    switch (family) {
    case BackendFamily::x11:
        return {.family = family,
                .desktop = nullptr,
                .events = std::make_unique<X11EventServices>(doubleClickInterval),
                .screenCapture = std::make_unique<X11ScreenCaptureService>()};
    case BackendFamily::wlroots: {
        WlrootsDesktop desktop = makeWlrootsDesktop(doubleClickInterval);
        return {.family = family,
                .desktop = nullptr,
                .events = std::move(desktop.events),
                .screenCapture = std::move(desktop.screenCapture)};
    }
    case BackendFamily::mutter: {
        // The monitors are known before sharing can start; what GNOME cannot do shows when it does.
        auto desktop = std::make_shared<MutterDesktop>(QDBusConnection::sessionBus());
        (void)desktop->probe();
        auto watch = [desktop](QObject &receiver, std::function<void(const QString &)> ended) {
            desktop->watchSharing(receiver, std::move(ended));
        };
        return {.family = family,
                .desktop = nullptr,
                .events = std::make_unique<MutterEventServices>(desktop, doubleClickInterval),
                .screenCapture = std::make_unique<MutterScreenCaptureService>(desktop),
                .watchSharingGrant = std::move(watch)};
    }
    case BackendFamily::portal: return makePortalBackend(doubleClickInterval, secureStore);
    }
    Q_UNREACHABLE();
    return {};
}

QString describeBackendChoice(BackendFamily family, bool requested)
{
    return u"Backend: %1 (%2)"_s.arg(backendName(family),
                                     requested ? u"as TARNWICK_BACKEND asks"_s : u"chosen for this session"_s);
}

QStringList describeDesktopBackend(BackendFamily family, const SessionDisplays &displays)
{
    switch (family) {
    case BackendFamily::x11: return describeX11(displays);
    case BackendFamily::wlroots: return describeWlrootsDesktop();
    case BackendFamily::mutter: return describeMutter();
    case BackendFamily::portal: return describePortal();
    }
    return {};
}

} // namespace tarnwick
