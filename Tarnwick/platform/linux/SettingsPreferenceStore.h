#pragma once

#include "Tarnwick/startup/PreferenceStore.h"

#include <QSettings>

namespace tarnwick {

// Preferences in an INI file through QSettings. The file keeps no types: a Bool is stored as the
// text "true" or "false", and only those two texts read back as a Bool.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    // The person's own file, $XDG_CONFIG_HOME/<application identifier>/preferences.conf.
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString &filePath);

    [[nodiscard]] static QString userFilePath();

    std::optional<QString> string(const QString &key) const override;
    std::optional<bool> objectBool(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void setBool(const QString &key, bool value) override;

private:
    void write(const QString &key, const QVariant &value);

    mutable QSettings m_settings;
};

} // namespace tarnwick
