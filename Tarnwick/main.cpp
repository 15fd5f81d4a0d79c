// Tarnwick: one MacHost on the real Linux desktop, for the whole run.

#include "Tarnwick/app/TerminalStatus.h"
#include "Tarnwick/common/ApplicationIdentity.h"
#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/platform/linux/LinuxSystemInformation.h"
#include "Tarnwick/platform/linux/LinuxWorkspace.h"
#include "Tarnwick/platform/linux/QuitSignals.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"
#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"
#include "Tarnwick/platform/linux/SingleInstance.h"
#include "Tarnwick/platform/linux/SystemLoginItem.h"
#include "Tarnwick/platform/linux/X11EventServices.h"
#include "Tarnwick/platform/linux/X11ScreenCaptureService.h"
#include "Tarnwick/transport/AdvertisingListener.h"
#include "Tarnwick/transport/QtNetworkListener.h"

#include <QApplication>
#include <QStyleHints>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tarnwick;

namespace {

// The host window arrives with the user interface; until then there is nothing to bring up.
class NoWindow final : public HostWindowController {
public:
    void bringToFront() override {}
    [[nodiscard]] bool isWindowVisible() const override { return false; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setDesktopFileName(QString(applicationIdentifier));
    // Closing the window never ends Tarnwick: it keeps sharing from the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim()) {
    case SingleInstance::Claim::claimed: break;
    case SingleInstance::Claim::handedToRunningInstance:
        std::fputs("Tarnwick is already running; its window was asked to come forward.\n", stderr);
        return 0;
    case SingleInstance::Claim::failed:
        std::fprintf(stderr, "Couldn’t start Tarnwick: %s\n", instance.errorString().toUtf8().constData());
        return 1;
    }
    const QuitSignals quitSignals;

    X11EventServices events(std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    X11ScreenCaptureService screenCapture;
    SecretServiceStore secureStore;
    SettingsPreferenceStore preferences;
    SystemLoginItem loginItem;
    LinuxSystemInformation system;
    LinuxWorkspace workspace;
    MainLoopScheduler scheduler;
    const SteadyClock clock;

    MacHost host(HostServices{
        .events = events,
        .screenCapture = screenCapture,
        .secureStore = secureStore,
        .preferences = preferences,
        .loginItem = loginItem,
        .system = system,
        .workspace = workspace,
        .scheduler = scheduler,
        .clock = clock,
        .makeListener =
            [](const TLSParameters &parameters, const AdvertisedService &service) {
                return std::make_unique<AdvertisingListener>(std::make_unique<QtNetworkListener>(parameters),
                                                             std::make_unique<AvahiServiceAdvertiser>(), service);
            },
        .makeWindowController = [] { return std::make_unique<NoWindow>(); },
    });
    QObject::connect(&instance, &SingleInstance::reopenRequested, &host, &MacHost::showMainWindow);

    std::unique_ptr<TerminalStatus> terminalStatus;
    if (::isatty(STDOUT_FILENO) != 0)
        terminalStatus = std::make_unique<TerminalStatus>(host, stdout);

    host.applicationDidFinishLaunching(QApplication::arguments().contains(QString(loginItemLaunchArgument)));
    return QApplication::exec();
}
