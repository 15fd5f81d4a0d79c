// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SystemLoginItem.h"

#include "Tarnwick/common/ApplicationIdentity.h"
#include "Tarnwick/platform/linux/AutostartEntry.h"
#include "Tarnwick/platform/linux/AutostartLog.h"
#include "Tarnwick/platform/linux/StartupApplicationsSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart"_L1;
}

// Autostart runs programs by absolute path or from PATH; a relative path has no meaning there.
bool programExists(const QString &program)
{
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !program.contains(u'/') && !QStandardPaths::findExecutable(program).isEmpty();
}

// A status number, and for the log what made it.
struct EntryReading {
    int status;
    QString description;
};

EntryReading readEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {loginItemStatus::notRegistered, u"No autostart entry at "_s + path};
    const std::optional<AutostartEntry> entry = parseAutostartEntry(file.readAll());
    if (!entry)
        return {loginItemStatus::notRegistered, path + u" has no [Desktop Entry] group"_s};
    // The person's choice in their startup settings comes first: registering again would undo it.
    if (entry->disabled)
        return {loginItemStatus::requiresApproval, u"The autostart entry is switched off"_s};
    if (!entry->program || !programExists(*entry->program))
        return {loginItemStatus::notFound,
                u"The autostart entry starts %1, which isn't there"_s.arg(entry->program.value_or(u"nothing"_s))};
    return {loginItemStatus::enabled, u"The autostart entry starts "_s + *entry->program};
}

LoginItemError fileError(const QString &what, const QString &path, const QString &reason)
{
    return LoginItemError{u"%1 “%2” couldn’t be %3."_s.arg(what, QDir::toNativeSeparators(path), reason)};
}

} // namespace

QString SystemLoginItem::entryPath()
{
    return autostartFolder() + u'/' + applicationIdentifier + ".desktop"_L1;
}

int SystemLoginItem::status() const
{
    const EntryReading reading = readEntry(entryPath());
    // Read again at every refresh of the window: only a change is worth a line.
    if (std::exchange(m_lastReading, reading.description) != reading.description)
        qCDebug(lcAutostart, "%s", qUtf8Printable(reading.description));
    return reading.status;
}

std::optional<LoginItemError> SystemLoginItem::registerItem()
{
    const QString folder = autostartFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return fileError(u"The autostart folder"_s, folder, u"created"_s);

    // Written to a temporary file and renamed, so a session starting meanwhile never reads half an
    // entry and a failure leaves any earlier entry as it was.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return fileError(u"The autostart entry"_s, file.fileName(), u"written (%1)"_s.arg(file.errorString()));
    file.write(autostartEntryText(QCoreApplication::applicationFilePath()));
    if (!file.commit())
        return fileError(u"The autostart entry"_s, file.fileName(), u"written (%1)"_s.arg(file.errorString()));
    qCDebug(lcAutostart, "Autostart entry written: %s", qUtf8Printable(file.fileName()));
    return std::nullopt;
}

std::optional<LoginItemError> SystemLoginItem::unregisterItem()
{
    QFile file(entryPath());
    if (!file.exists() || file.remove()) {
        qCDebug(lcAutostart, "No autostart entry at %s any more", qUtf8Printable(file.fileName()));
        return std::nullopt;
    }
    return fileError(u"The autostart entry"_s, file.fileName(), u"removed (%1)"_s.arg(file.errorString()));
}

void SystemLoginItem::followThisProgram()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<AutostartEntry> entry = parseAutostartEntry(file.readAll());
    const QString program = QCoreApplication::applicationFilePath();
    if (!entry || entry->disabled || (entry->program == program && entry->checkedProgram == program))
        return;
    qCDebug(lcAutostart, "The autostart entry starts %s: it is written anew for %s",
            qUtf8Printable(entry->program.value_or(u"nothing"_s)), qUtf8Printable(program));
    if (const std::optional<LoginItemError> failure = registerItem())
        qCDebug(lcAutostart, "The autostart entry still starts the other program: %s",
                qUtf8Printable(failure->description));
}

void SystemLoginItem::openSystemSettingsLoginItems()
{
    // A settings program that will not start still leaves the folder, which every desktop can open.
    if (const std::optional<SettingsCommand> command = startupApplicationsSettingsCommand();
        command && command->start()) {
        qCDebug(lcAutostart, "Started %s for the startup settings", qUtf8Printable(command->program));
        return;
    }
    qCDebug(lcAutostart, "No startup settings program: the autostart folder opens");
    const QString folder = autostartFolder();
    if (QDir().mkpath(folder))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tarnwick
