// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tarnwick::json {

enum class EncodingFailure {
    nonFiniteNumber, // JSON has no NaN or infinity
    invalidText,     // a string holding a lone surrogate has no UTF-8 form
};

// Writes one compact JSON object with its members in the order they are added. QJsonDocument
// sorts keys, and the wire format fixes them in declaration order, so we write the text ourselves.
class ObjectWriter {
public:
    ObjectWriter &add(QLatin1StringView key, const QString &value);
    ObjectWriter &add(QLatin1StringView key, qint64 value);
    ObjectWriter &add(QLatin1StringView key, double value);
    ObjectWriter &add(QLatin1StringView key, bool value);
    ObjectWriter &add(QLatin1StringView key, const QStringList &strings);

    template <typename T>
    ObjectWriter &addIfPresent(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            add(key, *value);
        return *this;
    }

    [[nodiscard]] Result<QByteArray, EncodingFailure> finish();

private:
    void beginMember(QLatin1StringView key);
    void appendString(QStringView text);

    QByteArray m_text = QByteArrayLiteral("{");
    std::optional<EncodingFailure> m_failure;
};

// One JSON string literal, quotes included, escaped exactly as ObjectWriter escapes its strings.
[[nodiscard]] Result<QByteArray, EncodingFailure> encodeString(QStringView text);

// Parses bytes that must be valid UTF-8 holding exactly one JSON string literal, white space
// around it allowed; a number, an object or anything else is no string.
[[nodiscard]] std::optional<QString> parseString(QByteArrayView bytes);

// Parses a payload that must be valid UTF-8 holding exactly one JSON object.
[[nodiscard]] std::optional<QJsonObject> parseObject(QByteArrayView payload);

// Reads members strictly. Any unusable member marks the whole object as failed, so a decoder
// reads every field and checks `failed()` once. A missing key and null both count as absent:
// required readers fail on absence, optional readers return nothing. A value of another JSON
// type fails either way (a boolean is not a number, a string is not a number).
class ObjectReader {
public:
    explicit ObjectReader(QJsonObject object) : m_object(std::move(object)) {}

    qint64 integer(QLatin1StringView key);
    double number(QLatin1StringView key);
    QString string(QLatin1StringView key);
    bool boolean(QLatin1StringView key);

    std::optional<qint64> optionalInteger(QLatin1StringView key);
    std::optional<QString> optionalString(QLatin1StringView key);
    std::optional<bool> optionalBoolean(QLatin1StringView key);
    std::optional<QStringList> optionalStringArray(QLatin1StringView key);

    // Marks the object as failed on the decoder's own grounds (a value out of range, say).
    void reject() { m_failed = true; }
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    // The member's value, or nothing when it is absent; a present value of the wrong type fails.
    template <typename T, typename Convert>
    std::optional<T> read(QLatin1StringView key, Convert convert);

    QJsonObject m_object;
    bool m_failed = false;
};

} // namespace tarnwick::json
