#include "Tarnwick/platform/linux/SettingsPreferenceStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"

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

void SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void SettingsPreferenceStore::setBool(const QString &key, bool value)
{
    write(key, value);
}

void SettingsPreferenceStore::write(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // Written at once, so a choice survives a crash or a second instance reading the file.
    m_settings.sync();
}

} // namespace tarnwick
