// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/Messages.h"

#include "Tarnwick/protocol/ProtocolLog.h"

#include <QStringList>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// Case names in declaration order; the JSON strings are exactly these, case-sensitive.
constexpr std::array modifierNames{"shift"_L1, "control"_L1, "option"_L1, "command"_L1, "capsLock"_L1, "function"_L1};
constexpr std::array actionNames{"move"_L1,     "leftClick"_L1, "rightClick"_L1, "buttonDown"_L1,
                                 "buttonUp"_L1, "scroll"_L1,    "keyPress"_L1};

template <typename Enum, std::size_t N>
std::optional<Enum> caseNamed(const std::array<QLatin1StringView, N> &names, QStringView name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return Enum(i);
    }
    return std::nullopt;
}

std::optional<json::ObjectReader> readerFor(QByteArrayView payload)
{
    std::optional<QJsonObject> object = json::parseObject(payload);
    if (!object)
        return std::nullopt;
    return json::ObjectReader(*std::move(object));
}

} // namespace

QString keyboardModifierName(KeyboardModifier modifier)
{
    return QString(modifierNames.at(std::size_t(modifier)));
}

std::optional<KeyboardModifier> keyboardModifierFromName(QStringView name)
{
    return caseNamed<KeyboardModifier>(modifierNames, name);
}

QString remoteInputActionName(RemoteInput::Action action)
{
    return QString(actionNames.at(std::size_t(action)));
}

std::optional<RemoteInput::Action> remoteInputActionFromName(QStringView name)
{
    return caseNamed<RemoteInput::Action>(actionNames, name);
}

EncodedMessage DesktopHello::encode() const
{
    return json::ObjectWriter()
        .add("version"_L1, version)
        .add("name"_L1, name)
        .add("width"_L1, width)
        .add("height"_L1, height)
        .addIfPresent("hostID"_L1, hostID)
        .addIfPresent("supportsKeyboard"_L1, supportsKeyboard)
        .finish();
}

std::optional<DesktopHello> DesktopHello::decode(QByteArrayView payload)
{
    std::optional<json::ObjectReader> reader = readerFor(payload);
    if (!reader) {
        qCDebug(lcProtocol, "A hello that is no JSON object");
        return std::nullopt;
    }
    DesktopHello hello{
        .version = reader->integer("version"_L1),
        .name = reader->string("name"_L1),
        .width = reader->integer("width"_L1),
        .height = reader->integer("height"_L1),
        .hostID = reader->optionalString("hostID"_L1),
        .supportsKeyboard = reader->optionalBoolean("supportsKeyboard"_L1),
    };
    if (reader->failed()) {
        qCDebug(lcProtocol, "A hello whose fields are missing or of the wrong type");
        return std::nullopt;
    }
    return hello;
}

EncodedMessage RemoteInput::encode() const
{
    std::optional<QStringList> modifierStrings;
    if (modifiers) {
        modifierStrings.emplace();
        for (const KeyboardModifier modifier : *modifiers)
            modifierStrings->append(keyboardModifierName(modifier));
    }
    std::optional<qint64> code;
    if (keyCode)
        code = *keyCode;
    return json::ObjectWriter()
        .add("action"_L1, remoteInputActionName(action))
        .add("x"_L1, x)
        .add("y"_L1, y)
        .addIfPresent("keyCode"_L1, code)
        .addIfPresent("modifiers"_L1, modifierStrings)
        .finish();
}

std::optional<RemoteInput> RemoteInput::decode(QByteArrayView payload)
{
    std::optional<json::ObjectReader> reader = readerFor(payload);
    if (!reader)
        return std::nullopt;

    const std::optional<Action> action = remoteInputActionFromName(reader->string("action"_L1));
    const double x = reader->number("x"_L1);
    const double y = reader->number("y"_L1);

    std::optional<quint16> keyCode;
    if (const std::optional<qint64> code = reader->optionalInteger("keyCode"_L1)) {
        if (*code < 0 || *code > 65535)
            reader->reject();
        else
            keyCode = quint16(*code);
    }

    std::optional<QList<KeyboardModifier>> modifiers;
    if (const std::optional<QStringList> names = reader->optionalStringArray("modifiers"_L1)) {
        modifiers.emplace();
        for (const QString &name : *names) {
            const std::optional<KeyboardModifier> modifier = keyboardModifierFromName(name);
            if (!modifier)
                reader->reject();
            else
                modifiers->append(*modifier);
        }
    }

    if (!action || reader->failed())
        return std::nullopt;
    return RemoteInput{.action = *action, .x = x, .y = y, .keyCode = keyCode, .modifiers = modifiers};
}

EncodedMessage HostControlStatus::encode() const
{
    return json::ObjectWriter()
        .add("inputAllowed"_L1, inputAllowed)
        .add("receivedInputCount"_L1, receivedInputCount)
        .addIfPresent("permissionName"_L1, permissionName)
        .finish();
}

std::optional<HostControlStatus> HostControlStatus::decode(QByteArrayView payload)
{
    std::optional<json::ObjectReader> reader = readerFor(payload);
    if (!reader)
        return std::nullopt;
    HostControlStatus status{
        .inputAllowed = reader->boolean("inputAllowed"_L1),
        .receivedInputCount = reader->integer("receivedInputCount"_L1),
        .permissionName = reader->optionalString("permissionName"_L1),
    };
    if (reader->failed())
        return std::nullopt;
    return status;
}

} // namespace tarnwick
