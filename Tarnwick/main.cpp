// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Tarnwick: one MacHost on the real Linux desktop, for the whole run.

#include "Tarnwick/app/BuildTree.h"
#include "Tarnwick/app/CommandLine.h"
#include "Tarnwick/app/TerminalStatus.h"
#include "Tarnwick/common/ApplicationIdentity.h"
#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/platform/linux/DesktopBackends.h"
#include "Tarnwick/platform/linux/LinuxSystemInformation.h"
#include "Tarnwick/platform/linux/LinuxWorkspace.h"
#include "Tarnwick/platform/linux/QuitSignals.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"
#include "Tarnwick/platform/linux/SessionDisplays.h"
#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"
#include "Tarnwick/platform/linux/SingleInstance.h"
#include "Tarnwick/platform/linux/StatusNotifierWatcherWait.h"
#include "Tarnwick/platform/linux/SystemLoginItem.h"
#include "Tarnwick/platform/linux/X11WindowActivation.h"
#include "Tarnwick/transport/AdvertisingListener.h"
#include "Tarnwick/transport/QtNetworkListener.h"
#include "Tarnwick/ui/HostTray.h"
#include "Tarnwick/ui/HostWindowController.h"
#include "Tarnwick/ui/TrayAvailability.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TarnwickUiPlugin)

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// At login the tray's panel may still be on its way.
constexpr std::chrono::milliseconds trayWaitAtLogin = 10s;

enum ExitStatus {
    success = 0,
    failure = 1, // no desktop session, or no way to become the one instance
    usage = 2,   // the command line is wrong
};

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any application object: --help and --version need no display, and without one Qt
    // would end the program before it could say why.
    const CommandLine commandLine = parseCommandLine(argumentList(argc, argv));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    switch (commandLine.request) {
    case CommandLine::Request::run:
    case CommandLine::Request::showVersion: break;
    case CommandLine::Request::showHelp: print(stdout, commandLine.text); return success;
    case CommandLine::Request::usageError: print(stderr, commandLine.text); return usage;
    }
    const Result<std::optional<BackendFamily>, QString> requestedFamily = requestedBackend(environment);
    if (!requestedFamily) {
        print(stderr, requestedFamily.failure() + u'\n');
        return usage;
    }
    const SessionDisplays displays = findSessionDisplays(environment);
    if (commandLine.request == CommandLine::Request::showVersion) {
        const BackendFamily family = sessionBackend(requestedFamily.value(), displays, environment);
        const QStringList lines{describeBackendChoice(family, requestedFamily.value().has_value())};
        print(stdout, QStringLiteral("Tarnwick " TARNWICK_VERSION "\n") +
                          (lines + describeDesktopBackend(family, displays)).join(u'\n') + u'\n');
        return success;
    }
    if (!displays.any()) {
        std::fputs("Tarnwick needs a desktop session: no X11 or Wayland display is available.\n", stderr);
        return failure;
    }

    // Read before Qt connects to the display, which takes DESKTOP_STARTUP_ID for its own first window.
    const QByteArray activationToken = SingleInstance::activationTokenFromEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setDesktopFileName(QString(applicationIdentifier));
    // Closing the window never ends Tarnwick: it keeps sharing from the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim(activationToken)) {
    case SingleInstance::Claim::claimed: break;
    case SingleInstance::Claim::handedToRunningInstance:
        std::fputs("Tarnwick is already running; its window was asked to come forward.\n", stderr);
        return success;
    case SingleInstance::Claim::failed:
        std::fprintf(stderr, "Couldn’t start Tarnwick: %s\n", instance.errorString().toUtf8().constData());
        return failure;
    }
    const QuitSignals quitSignals;

    SecretServiceStore secureStore;
    const BackendFamily family = sessionBackend(requestedFamily.value(), displays, environment);
    const DesktopBackend backend = makeDesktopBackend(
        family, std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()), secureStore);
    SettingsPreferenceStore preferences;
    SystemLoginItem loginItem;
    const QString buildTree = QStringLiteral(TARNWICK_BUILD_TREE);
    const bool fromBuildTree = isInBuildTree(QCoreApplication::applicationFilePath(), buildTree);
    // Before the host reads the entry, so that it sees the one this launch leaves.
    if (!fromBuildTree)
        loginItem.followThisProgram();
    LinuxSystemInformation system;
    LinuxWorkspace workspace;
    MainLoopScheduler scheduler;
    const SteadyClock clock;
    TrayAvailability trayAvailability;
    X11WindowActivation activation;
    const auto quitApplication = [] { QCoreApplication::quit(); };

    MacHost host(HostServices{
        .events = *backend.events,
        .screenCapture = *backend.screenCapture,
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
        .makeWindowController =
            [&](MacHost &windowHost, PreferenceStore &windowPreferences) {
                return std::make_unique<HostWindowController>(windowHost, windowPreferences, trayAvailability,
                                                              activation, quitApplication);
            },
    });
    if (backend.watchSharingGrant)
        backend.watchSharingGrant(host,
                                  [&host](const QString &description) { host.handleSharingGrantEnded(description); });
    QObject::connect(&instance, &SingleInstance::reopenRequested, &host, [&](const QByteArray &token) {
        activation.addPendingToken(token);
        host.showMainWindow();
    });

    std::unique_ptr<TerminalStatus> terminalStatus;
    if (::isatty(STDOUT_FILENO) != 0) {
        print(stdout, describeBackendChoice(family, requestedFamily.value().has_value()) + u'\n');
        if (fromBuildTree)
            print(stdout, buildTreeNotice(buildTree) + u'\n');
        terminalStatus = std::make_unique<TerminalStatus>(host, stdout);
    }

    // Without a tray the window is the only way in, so it opens even at a silent login launch.
    std::unique_ptr<HostTray> tray;
    const auto settleTray = [&] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray = std::make_unique<HostTray>(host, quitApplication);
            return;
        }
        trayAvailability.setAvailable(false);
        host.showMainWindow();
    };
    std::unique_ptr<StatusNotifierWatcherWait> trayWait;
    if (commandLine.launchedAsLoginItem)
        trayWait = std::make_unique<StatusNotifierWatcherWait>(trayWaitAtLogin, settleTray);
    else
        settleTray();

    host.applicationDidFinishLaunching(commandLine.launchedAsLoginItem);
    return QApplication::exec();
}
