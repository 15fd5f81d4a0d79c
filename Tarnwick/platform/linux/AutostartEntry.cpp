// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AutostartEntry.h"

#include "Tarnwick/common/ApplicationIdentity.h"
#include "Tarnwick/startup/LoginItemManaging.h"

#include <QStringList>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

const QString desktopEntryGroup = u"[Desktop Entry]"_s;

// An Exec argument in double quotes, so that spaces and shell characters in the path stay part
// of it; "%" is doubled because it would start a field code.
QString quotedExecArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

// The escapes every desktop-entry string value may carry.
QString escapedValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += R"(\\)"_L1; break;
        case '\n': escaped += R"(\n)"_L1; break;
        case '\t': escaped += R"(\t)"_L1; break;
        case '\r': escaped += R"(\r)"_L1; break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString unescapedValue(QStringView value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case 's': text += u' '; break;
        case 'n': text += u'\n'; break;
        case 't': text += u'\t'; break;
        case 'r': text += u'\r'; break;
        default: text += value[i];
        }
    }
    return text;
}

// The first argument of an Exec value, with its quoting and "%%" undone.
std::optional<QString> execProgram(QStringView exec)
{
    qsizetype i = 0;
    while (i < exec.size() && exec[i] == u' ')
        ++i;
    QString program;
    if (i < exec.size() && exec[i] == u'"') {
        for (++i;; ++i) {
            if (i == exec.size())
                return std::nullopt; // unterminated quote
            if (exec[i] == u'"')
                break;
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
    } else {
        while (i < exec.size() && exec[i] != u' ')
            program += exec[i++];
    }
    program.replace("%%"_L1, "%"_L1);
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

} // namespace

QByteArray autostartEntryText(const QString &program)
{
    const QString exec = quotedExecArgument(program) + u' ' + loginItemLaunchArgument;
    const QStringList lines = {
        desktopEntryGroup,
        u"Type=Application"_s,
        u"Name=Tarnwick"_s,
        u"Comment=Lets your phone see and control this computer"_s,
        u"Exec="_s + escapedValue(exec),
        u"TryExec="_s + escapedValue(program),
        u"Icon="_s + applicationIdentifier,
        u"Terminal=false"_s,
        u"X-GNOME-Autostart-enabled=true"_s,
    };
    return (lines.join(u'\n') + u'\n').toUtf8();
}

std::optional<AutostartEntry> parseAutostartEntry(QByteArrayView text)
{
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    AutostartEntry entry;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (const QString &rawLine : lines) {
        const QStringView line = QStringView(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inEntryGroup = line == desktopEntryGroup;
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntryGroup || line.startsWith(u'#') || equals < 0)
            continue;
        const QStringView key = line.first(equals).trimmed();
        const QString value = unescapedValue(line.sliced(equals + 1).trimmed());
        if (key == "Exec"_L1)
            entry.program = execProgram(value);
        else if (key == "TryExec"_L1)
            entry.checkedProgram = value;
        else if ((key == "Hidden"_L1 && value == "true"_L1) ||
                 (key == "X-GNOME-Autostart-enabled"_L1 && value == "false"_L1))
            entry.disabled = true;
    }
    if (!sawEntryGroup)
        return std::nullopt;
    return entry;
}

} // namespace tarnwick
