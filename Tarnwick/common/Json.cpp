// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/common/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace tarnwick::json {

namespace {

// Doubles whose magnitude is below 2^53 and that have no fraction are exact integers; they are
// written as such ("12", not "12.0" or "1.2e+01"), as the platform encoder writes them.
constexpr double largestExactInteger = 9007199254740992.0;

void appendEscapedByte(QByteArray &out, char byte)
{
    switch (byte) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: break;
    }
    if (static_cast<unsigned char>(byte) < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        out.append("\\u00");
        out.append(hex[(byte >> 4) & 0xF]);
        out.append(hex[byte & 0xF]);
        return;
    }
    out.append(byte);
}

// Whole numbers read as integers; anything else (a fraction, a bool, a string) does not.
std::optional<qint64> integralValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its argument for a number that is not a whole qint64, so two
    // different fallbacks tell the cases apart.
    const qint64 first = value.toInteger(0);
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

} // namespace

void ObjectWriter::beginMember(QLatin1StringView key)
{
    if (m_text.size() > 1)
        m_text.append(',');
    appendString(QString(key));
    m_text.append(':');
}

void ObjectWriter::appendString(QStringView text)
{
    Result<QByteArray, EncodingFailure> literal = encodeString(text);
    if (!literal) {
        m_failure = literal.failure();
        return;
    }
    m_text.append(literal.value());
}

ObjectWriter &ObjectWriter::add(QLatin1StringView key, const QString &value)
{
    beginMember(key);
    appendString(value);
    return *this;
}

ObjectWriter &ObjectWriter::add(QLatin1StringView key, qint64 value)
{
    beginMember(key);
    m_text.append(QByteArray::number(value));
    return *this;
}

ObjectWriter &ObjectWriter::add(QLatin1StringView key, double value)
{
    beginMember(key);
    if (!std::isfinite(value)) {
        m_failure = EncodingFailure::nonFiniteNumber;
        return *this;
    }
    if (std::trunc(value) == value && std::fabs(value) < largestExactInteger)
        m_text.append(QByteArray::number(static_cast<qint64>(value)));
    else
        m_text.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    return *this;
}

ObjectWriter &ObjectWriter::add(QLatin1StringView key, bool value)
{
    beginMember(key);
    m_text.append(value ? "true" : "false");
    return *this;
}

ObjectWriter &ObjectWriter::add(QLatin1StringView key, const QStringList &strings)
{
    beginMember(key);
    m_text.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            m_text.append(',');
        appendString(strings.at(i));
    }
    m_text.append(']');
    return *this;
}

Result<QByteArray, EncodingFailure> ObjectWriter::finish()
{
    if (m_failure)
        return *m_failure;
    m_text.append('}');
    return std::move(m_text);
}

Result<QByteArray, EncodingFailure> encodeString(QStringView text)
{
    if (!text.isValidUtf16())
        return EncodingFailure::invalidText;
    // Multi-byte UTF-8 sequences contain no byte below 0x80, so escaping byte by byte is exact.
    const QByteArray utf8 = text.toUtf8();
    QByteArray literal;
    literal.reserve(utf8.size() + 2);
    literal.append('"');
    for (const char byte : utf8)
        appendEscapedByte(literal, byte);
    literal.append('"');
    return literal;
}

std::optional<QString> parseString(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return std::nullopt;
    // QJsonDocument reads only arrays and objects at the top level. Inside brackets, a valid
    // document with exactly one string element can only come from a lone string literal.
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped.append('[').append(bytes).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != 1 || !array.first().isString())
        return std::nullopt;
    return array.first().toString();
}

std::optional<QJsonObject> parseObject(QByteArrayView payload)
{
    if (!payload.isValidUtf8())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

template <typename T, typename Convert>
std::optional<T> ObjectReader::read(QLatin1StringView key, Convert convert)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    std::optional<T> converted = convert(value);
    if (!converted)
        m_failed = true;
    return converted;
}

namespace {

template <typename T>
T required(ObjectReader &reader, std::optional<T> value)
{
    if (!value) {
        reader.reject();
        return T{};
    }
    return *std::move(value);
}

// A literal too large for a double parses as infinity, which no message can carry.
std::optional<double> toNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// An escaped lone surrogate ("\ud800") is no character; such text could not be written back.
std::optional<QString> toString(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    if (!QStringView(text).isValidUtf16())
        return std::nullopt;
    return text;
}

std::optional<bool> toBoolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QStringList> toStringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue element : value.toArray()) {
        std::optional<QString> text = toString(element);
        if (!text)
            return std::nullopt;
        strings.append(*std::move(text));
    }
    return strings;
}

} // namespace

qint64 ObjectReader::integer(QLatin1StringView key)
{
    return required(*this, optionalInteger(key));
}

double ObjectReader::number(QLatin1StringView key)
{
    return required(*this, read<double>(key, toNumber));
}

QString ObjectReader::string(QLatin1StringView key)
{
    return required(*this, optionalString(key));
}

bool ObjectReader::boolean(QLatin1StringView key)
{
    return required(*this, optionalBoolean(key));
}

std::optional<qint64> ObjectReader::optionalInteger(QLatin1StringView key)
{
    return read<qint64>(key, integralValue);
}

std::optional<QString> ObjectReader::optionalString(QLatin1StringView key)
{
    return read<QString>(key, toString);
}

std::optional<bool> ObjectReader::optionalBoolean(QLatin1StringView key)
{
    return read<bool>(key, toBoolean);
}

std::optional<QStringList> ObjectReader::optionalStringArray(QLatin1StringView key)
{
    return read<QStringList>(key, toStringArray);
}

} // namespace tarnwick::json
