// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/startup/PreferenceStore.h"

#include <QMap>
#include <QVariant>

namespace tarnwick::testing {

// Preferences in memory. A value of any type may be planted, so a test can leave a non-Bool where
// a Bool is read.
class FakePreferenceStore final : public PreferenceStore {
public:
    QMap<QString, QVariant> values;
    int writeCount = 0;
    // Writes under these keys are not kept and answer with the description; as with the real
    // store, the value still reads back.
    QMap<QString, QString> failingWrites;

    std::optional<QString> string(const QString &key) const override
    {
        const QVariant value = values.value(key);
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    }

    std::optional<bool> objectBool(const QString &key) const override
    {
        const QVariant value = values.value(key);
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    }

    std::optional<PreferenceWriteError> setString(const QString &key, const QString &value) override
    {
        return write(key, value);
    }

    std::optional<PreferenceWriteError> setBool(const QString &key, bool value) override { return write(key, value); }

private:
    std::optional<PreferenceWriteError> write(const QString &key, const QVariant &value)
    {
        values.insert(key, value);
        ++writeCount;
        if (const auto failure = failingWrites.constFind(key); failure != failingWrites.constEnd())
            return PreferenceWriteError{*failure};
        return std::nullopt;
    }
};

} // namespace tarnwick::testing
