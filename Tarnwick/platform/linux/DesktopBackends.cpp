#include "Tarnwick/platform/linux/DesktopBackends.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalDesktop.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalEventServices.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalScreenCaptureService.h"

#include <QDBusConnection>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// Each Wayland family adds itself here, most direct first: its own protocols, then a desktop's
// own API, then the portal, which asks the person.
QList<WaylandCandidate> waylandCandidates()
{
    // The portal is asked nothing here: it comes last, and so is taken whether offered or not.
    return {{.family = BackendFamily::portal, .offered = [] { return true; }}};
}

DesktopBackend makePortalBackend(std::chrono::milliseconds doubleClickInterval, SecureStore &secureStore)
{
    auto desktop = std::make_unique<PortalDesktop>(QDBusConnection::sessionBus(), secureStore);
    desktop->probe();
    auto events = std::make_unique<PortalEventServices>(*desktop, doubleClickInterval);
    auto screenCapture = std::make_unique<PortalScreenCaptureService>(*desktop);
    return {.family = BackendFamily::portal,
            .desktop = std::move(desktop),
            .events = std::move(events),
            .screenCapture = std::move(screenCapture)};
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
                             ? u"none: Tarnwick works on X11 displays only, and this session has only the Wayland "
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
    case BackendFamily::portal: return describePortal();
    }
    return {};
}

} // namespace tarnwick
