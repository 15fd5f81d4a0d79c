// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// A settings program to start, found in PATH.
struct SettingsCommand {
    QString program;
    QStringList arguments;

    // Starts it on its own, not as our child. False when it couldn't be started.
    [[nodiscard]] bool start() const;
};

// The startup-applications settings of the first desktop in XDG_CURRENT_DESKTOP that has one
// installed; nothing when none does.
[[nodiscard]] std::optional<SettingsCommand> startupApplicationsSettingsCommand();

} // namespace tarnwick
