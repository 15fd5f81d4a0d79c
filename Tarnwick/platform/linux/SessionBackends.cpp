#include "Tarnwick/platform/linux/SessionBackends.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

QStringList describeSessionBackends(const SessionDisplays &displays)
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

} // namespace tarnwick
