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
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcAutostart, "No autostart entry at %s", qUtf8Printable(file.fileName()));
        return loginItemStatus::notRegistered;
    }
    const std::optional<AutostartEntry> entry = parseAutostartEntry(file.readAll());
    if (!entry) {
        qCDebug(lcAutostart, "%s has no [Desktop Entry] group", qUtf8Printable(file.fileName()));
        return loginItemStatus::notRegistered;
    }
    // The person's choice in their startup settings comes first: registering again would undo it.
    if (entry->disabled) {
        qCDebug(lcAutostart, "The autostart entry is switched off");
        return loginItemStatus::requiresApproval;
    }
    if (!entry->program || !programExists(*entry->program)) {
        qCDebug(lcAutostart, "The autostart entry starts %s, which isn't there",
                qUtf8Printable(entry->program.value_or(u"nothing"_s)));
        return loginItemStatus::notFound;
    }
    qCDebug(lcAutostart, "The autostart entry starts %s", qUtf8Printable(*entry->program));
    return loginItemStatus::enabled;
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
