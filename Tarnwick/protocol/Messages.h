// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Json.h"
#include "Tarnwick/common/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

// Received payloads above these sizes are not decoded at all; the limits themselves still are.
inline constexpr qsizetype maximumHelloPayloadLength = 4'096;
inline constexpr qsizetype maximumInputPayloadLength = 1'024;

// The only protocol version there is.
inline constexpr qint64 protocolVersion = 1;

using EncodingFailure = json::EncodingFailure;
using EncodedMessage = Result<QByteArray, EncodingFailure>;

// Modifier keys held during an input action. The JSON form is the case name.
enum class KeyboardModifier { shift, control, option, command, capsLock, function };

inline constexpr std::array allKeyboardModifiers{
    KeyboardModifier::shift,   KeyboardModifier::control,  KeyboardModifier::option,
    KeyboardModifier::command, KeyboardModifier::capsLock, KeyboardModifier::function,
};

[[nodiscard]] QString keyboardModifierName(KeyboardModifier modifier);
[[nodiscard]] std::optional<KeyboardModifier> keyboardModifierFromName(QStringView name);

// Sent by both sides once the connection is ready (packet kind hello).
struct DesktopHello {
    qint64 version = protocolVersion;
    QString name;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QString> hostID;
    std::optional<bool> supportsKeyboard;

    [[nodiscard]] EncodedMessage encode() const;
    [[nodiscard]] static std::optional<DesktopHello> decode(QByteArrayView payload);

    friend bool operator==(const DesktopHello &, const DesktopHello &) = default;
};

// One pointer, scroll or key action from the phone (packet kind input).
struct RemoteInput {
    enum class Action { move, leftClick, rightClick, buttonDown, buttonUp, scroll, keyPress };

    Action action = Action::move;
    double x = 0;
    double y = 0;
    std::optional<quint16> keyCode;
    std::optional<QList<KeyboardModifier>> modifiers;

    [[nodiscard]] EncodedMessage encode() const;
    [[nodiscard]] static std::optional<RemoteInput> decode(QByteArrayView payload);

    friend bool operator==(const RemoteInput &, const RemoteInput &) = default;
};

[[nodiscard]] QString remoteInputActionName(RemoteInput::Action action);
[[nodiscard]] std::optional<RemoteInput::Action> remoteInputActionFromName(QStringView name);

// What the host tells the phone about input (packet kind status).
struct HostControlStatus {
    bool inputAllowed = false;
    qint64 receivedInputCount = 0;
    std::optional<QString> permissionName;

    [[nodiscard]] EncodedMessage encode() const;
    [[nodiscard]] static std::optional<HostControlStatus> decode(QByteArrayView payload);

    friend bool operator==(const HostControlStatus &, const HostControlStatus &) = default;
};

} // namespace tarnwick
