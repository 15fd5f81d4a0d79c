// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <QDir>
#include <QStandardPaths>

namespace tarnwick {

using namespace Qt::StringLiterals;

SettingsPreferenceStore::SettingsPreferenceStore() : SettingsPreferenceStore(userFilePath()) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath) : m_settings(filePath, QSettings::IniFormat)
{
}

QString SettingsPreferenceStore::userFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + applicationIdentifier +
           "/preferences.conf"_L1;
}

std::optional<QString> SettingsPreferenceStore::string(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> SettingsPreferenceStore::objectBool(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    // A value written in this run is still the Bool itself; one read from the file is its text.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text == "true"_L1)
        return true;
    if (text == "false"_L1)
        return false;
    return std::nullopt;
}

std::optional<PreferenceWriteError> SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    return write(key, value);
}

std::optional<PreferenceWriteError> SettingsPreferenceStore::setBool(const QString &key, bool value)
{
    return write(key, value);
}

std::optional<PreferenceWriteError> SettingsPreferenceStore::write(const QString &key, const QVariant &value)
{
    // A QSettings answers with the first error it ever met, so each write asks a fresh one. Both
    // share the file's values: the reader sees this one at once, kept or not.
    QSettings writer(m_settings.fileName(), QSettings::IniFormat);
    writer.setValue(key, value);
    // Written at once, so a choice survives a crash or a second instance reading the file.
    writer.sync();
    const QSettings::Status status = writer.status();
    if (status == QSettings::NoError)
        return std::nullopt;
    const QString file = QDir::toNativeSeparators(writer.fileName());
    if (status == QSettings::FormatError)
        return PreferenceWriteError{u"The settings file “%1” has text Tarnwick can’t read. "
                                    u"Correct it in a text editor, or remove it to start afresh."_s.arg(file)};
    return PreferenceWriteError{
        u"The settings file “%1” can’t be written. Check that its folder is yours and the disk isn’t full."_s.arg(
            file)};
}

} // namespace tarnwick
