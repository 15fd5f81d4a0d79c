#include "Tarnwick/platform/linux/DesktopBackends.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// Each Wayland family adds itself here, most direct first: its own protocols, then a desktop's
// own API, then the portal, which asks the person.
QList<WaylandCandidate> waylandCandidates()
{
    return {};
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

DesktopBackend makeDesktopBackend(BackendFamily family, std::chrono::milliseconds doubleClickInterval)
{
    switch (family) {
    case BackendFamily::x11:
        return {.family = family,
                .events = std::make_unique<X11EventServices>(doubleClickInterval),
                .screenCapture = std::make_unique<X11ScreenCaptureService>()};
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
    }
    return {};
}

} // namespace tarnwick
