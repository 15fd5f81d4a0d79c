#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"

#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11ScreenCapture.h"

namespace tarnwick {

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

} // namespace tarnwick
