// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// Why a preference couldn't be kept, in words the person can act on.
struct PreferenceWriteError {
    QString description;
};

// The application's own preference values under dotted keys ("Pellomark.launchAtLogin"), kept
// exactly as written.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // The text under the key, or nothing when it is missing or holds no text.
    [[nodiscard]] virtual std::optional<QString> string(const QString &key) const = 0;
    // The Bool under the key; a value that is missing or is not a Bool counts as absent.
    [[nodiscard]] virtual std::optional<bool> objectBool(const QString &key) const = 0;
    // The plain Bool read: absent is false.
    [[nodiscard]] bool boolValue(const QString &key) const { return objectBool(key).value_or(false); }

    // Nothing when the value was kept for the next run, otherwise why not. Either way it reads
    // back for the rest of this run.
    [[nodiscard]] virtual std::optional<PreferenceWriteError> setString(const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual std::optional<PreferenceWriteError> setBool(const QString &key, bool value) = 0;
};

} // namespace tarnwick
