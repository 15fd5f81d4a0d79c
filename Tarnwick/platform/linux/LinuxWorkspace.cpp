// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/LinuxWorkspace.h"

#include "Tarnwick/platform/linux/DesktopLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

bool LinuxWorkspace::openLink(const QUrl &link)
{
    const bool opened = QDesktopServices::openUrl(link);
    qCDebug(lcDesktop, "%s %s", opened ? "Opened" : "Couldn't open", qUtf8Printable(link.toString()));
    return opened;
}

void LinuxWorkspace::revealFile(const QString &path)
{
    const QFileInfo file(path);
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcDesktop, "No session bus: the folder opens instead of the file manager's selection");
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call.setArguments({QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()}, QString()});
    // Asynchronous: a file manager started on demand may take a while, and the host must not wait.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [folder](QDBusPendingCallWatcher *done) {
        if (done->isError()) {
            qCDebug(lcDesktop, "The file manager can't show the file (%s): the folder opens instead",
                    qUtf8Printable(done->error().message()));
            QDesktopServices::openUrl(folder);
        }
        done->deleteLater();
    });
}

} // namespace tarnwick
