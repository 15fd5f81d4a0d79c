// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SessionDisplays.h"

#include "Tarnwick/platform/linux/X11Connection.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace tarnwick {

namespace {

std::optional<QString> reachableX11Display(const QProcessEnvironment &environment)
{
    QString name = environment.value(QStringLiteral("DISPLAY"));
    // An empty name would have the connection read this process's DISPLAY instead.
    if (name.isEmpty() || !X11Connection::open(name.toLocal8Bit())) {
        return std::nullopt;
    }
    return name;
}

std::optional<QString> presentWaylandDisplay(const QProcessEnvironment &environment)
{
    QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (name.isEmpty()) {
        return std::nullopt;
    }
    QString socket = name;
    if (QDir::isRelativePath(name)) {
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime.isEmpty()) {
            return std::nullopt;
        }
        socket = runtime + u'/' + name;
    }
    struct stat status {};
    if (::stat(QFile::encodeName(socket).constData(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }
    return name;
}

} // namespace

SessionDisplays findSessionDisplays(const QProcessEnvironment &environment)
{
    return {.x11 = reachableX11Display(environment), .wayland = presentWaylandDisplay(environment)};
}

} // namespace tarnwick
