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

    void setString(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        ++writeCount;
    }

    void setBool(const QString &key, bool value) override
    {
        values.insert(key, value);
        ++writeCount;
    }
};

} // namespace tarnwick::testing
