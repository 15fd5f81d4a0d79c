// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/startup/LoginItemManaging.h"

#include <QString>

namespace tarnwick {

// The login item as an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<application
// identifier>.desktop, that starts the running program with the login-item argument. Status
// numbers: 1 when the entry is there and enabled, 2 when the person switched it off in their
// startup settings, 3 when the program it would start is gone, 0 otherwise.
class SystemLoginItem final : public LoginItemManaging {
public:
    [[nodiscard]] static QString entryPath();

    int status() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;

    // For an installed Tarnwick at launch: an enabled entry that starts another copy of it (one in
    // a build tree, say), or that predates its TryExec line, is written anew for this program. An
    // entry the person switched off, and a missing one, stay as they are. A failure leaves the
    // entry as it was, which the window then shows as it finds it.
    void followThisProgram();

    // Opens the desktop's startup-applications settings, or the autostart folder where the
    // desktop has none.
    void openSystemSettingsLoginItems() override;

private:
    // What the last status read found, so the log tells each change once.
    mutable QString m_lastReading;
};

} // namespace tarnwick
