// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwick {

// The desktop entry that opens the program at login with the login-item argument, in UTF-8. Its
// TryExec names the program too, so that the session skips the entry once the program is gone.
[[nodiscard]] QByteArray autostartEntryText(const QString &program);

// What an autostart entry says about itself.
struct AutostartEntry {
    // The program its Exec line starts, unquoted; nothing when it has no usable Exec line.
    std::optional<QString> program;
    // The person switched it off (Hidden=true or X-GNOME-Autostart-enabled=false).
    bool disabled = false;
    // The program its TryExec line checks for; nothing in an entry written before that line was.
    std::optional<QString> checkedProgram;
};

// Reads the [Desktop Entry] group; nothing when the text has none.
[[nodiscard]] std::optional<AutostartEntry> parseAutostartEntry(QByteArrayView text);

} // namespace tarnwick
