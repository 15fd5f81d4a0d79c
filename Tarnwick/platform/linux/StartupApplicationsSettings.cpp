// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/StartupApplicationsSettings.h"

#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

struct DesktopSettings {
    QLatin1StringView desktop; // as named in XDG_CURRENT_DESKTOP
    QLatin1StringView program;
    QLatin1StringView argument; // empty for none
};

// Where a program has moved between releases, the newer name comes first.
constexpr std::array knownSettings = {
    DesktopSettings{"KDE"_L1, "systemsettings"_L1, "kcm_autostart"_L1},
    DesktopSettings{"KDE"_L1, "systemsettings5"_L1, "kcm_autostart"_L1},
    DesktopSettings{"XFCE"_L1, "xfce4-session-settings"_L1, {}},
    DesktopSettings{"MATE"_L1, "mate-session-properties"_L1, {}},
    DesktopSettings{"X-Cinnamon"_L1, "cinnamon-session-properties"_L1, {}},
    DesktopSettings{"LXQt"_L1, "lxqt-config-session"_L1, {}},
    DesktopSettings{"GNOME"_L1, "gnome-tweaks"_L1, {}},
    DesktopSettings{"GNOME"_L1, "gnome-session-properties"_L1, {}},
};

} // namespace

bool SettingsCommand::start() const
{
    return QProcess::startDetached(program, arguments);
}

std::optional<SettingsCommand> startupApplicationsSettingsCommand()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        for (const DesktopSettings &settings : knownSettings) {
            if (desktop.compare(settings.desktop, Qt::CaseInsensitive) != 0)
                continue;
            const QString program = QStandardPaths::findExecutable(settings.program);
            if (program.isEmpty())
                continue;
            return SettingsCommand{program,
                                   settings.argument.isEmpty() ? QStringList{} : QStringList{settings.argument}};
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
