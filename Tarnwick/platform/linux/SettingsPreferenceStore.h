// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/startup/PreferenceStore.h"

#include <QSettings>

namespace tarnwick {

// Preferences in an INI file through QSettings. The file keeps no types: a Bool is stored as the
// text "true" or "false", and only those two texts read back as a Bool. A value that couldn't be
// written is written again with the next write that can be.
class SettingsPreferenceStore final : public PreferenceStore {
public:
    // The person's own file, $XDG_CONFIG_HOME/<application identifier>/preferences.conf.
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString &filePath);

    [[nodiscard]] static QString userFilePath();

    std::optional<QString> string(const QString &key) const override;
    std::optional<bool> objectBool(const QString &key) const override;
    std::optional<PreferenceWriteError> setString(const QString &key, const QString &value) override;
    std::optional<PreferenceWriteError> setBool(const QString &key, bool value) override;

private:
    [[nodiscard]] std::optional<PreferenceWriteError> write(const QString &key, const QVariant &value);

    QSettings m_settings;
};

} // namespace tarnwick
