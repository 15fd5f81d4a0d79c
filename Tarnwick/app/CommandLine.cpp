// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/CommandLine.h"

#include "Tarnwick/startup/LoginItemManaging.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// Without an application object the parser names the program by this placeholder.
const QString programPlaceholder = u"<executable_name>"_s;
const QString defaultProgramName = u"tarnwick"_s;

} // namespace

CommandLine parseCommandLine(QStringList arguments)
{
    // A program may be started without even its own name, which the parser insists on.
    if (arguments.isEmpty())
        arguments.append(defaultProgramName);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Shares this computer’s screen with an iPhone or iPad on the same network, which can then move\n"
        "the pointer and type. Tarnwick lives in the tray; its window shows the pairing code."_s);
    // Not addHelpOption(): its --help-all lists Qt's own options, which this parser refuses.
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Shows this help and ends."_s);
    const QCommandLineOption version(
        {u"v"_s, u"version"_s},
        u"Shows the version and the screen capture and input this session would use, and ends."_s);
    const QCommandLineOption loginItem(QString(loginItemLaunchArgument).sliced(2),
                                       u"Starts as the autostart entry does at login: once setup is done, the "
                                       "window stays closed."_s);
    parser.addOptions({help, version, loginItem});

    QString program = QFileInfo(arguments.first()).fileName();
    if (program.isEmpty())
        program = defaultProgramName;
    const QString usage = parser.helpText().replace(programPlaceholder, program);
    if (!parser.parse(arguments))
        return {.request = CommandLine::Request::usageError,
                .text = program + u": "_s + parser.errorText() + u"\n\n"_s + usage};
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty())
        return {.request = CommandLine::Request::usageError,
                .text = program + u": Unexpected argument “%1”.\n\n"_s.arg(stray.first()) + usage};
    if (parser.isSet(help))
        return {.request = CommandLine::Request::showHelp, .text = usage};
    if (parser.isSet(version))
        return {.request = CommandLine::Request::showVersion};
    return {.launchedAsLoginItem = parser.isSet(loginItem)};
}

} // namespace tarnwick
