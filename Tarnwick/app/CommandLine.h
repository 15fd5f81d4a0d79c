// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// What the command line asks of this run of the program.
struct CommandLine {
    enum class Request {
        run,
        // Print `text` to standard output and end.
        showHelp,
        // Print the version and this session's backends to standard output and end.
        showVersion,
        // Print `text`, the error followed by the usage, to standard error and end.
        usageError,
    };

    Request request = Request::run;
    // The autostart entry started the program.
    bool launchedAsLoginItem = false;
    QString text;
};

// Reads the arguments as main() gets them, the program first. Needs no application object, so it
// runs before anything that would need a display.
[[nodiscard]] CommandLine parseCommandLine(QStringList arguments);

} // namespace tarnwick
