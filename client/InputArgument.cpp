// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/InputArgument.h"

#include <QList>

#include <cmath>

namespace tarnwick::client {

using namespace Qt::StringLiterals;

namespace {

// Largest magnitude the host accepts for either coordinate.
constexpr double largestCoordinate = 2000.0;

std::optional<double> coordinate(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > largestCoordinate)
        return std::nullopt;
    return value;
}

Result<RemoteInput, QString> pointerAmounts(RemoteInput::Action action, QStringView arguments, QStringView text)
{
    const QList<QStringView> parts = arguments.split(u',');
    const std::optional<double> x = parts.size() == 2 ? coordinate(parts.at(0)) : std::nullopt;
    const std::optional<double> y = parts.size() == 2 ? coordinate(parts.at(1)) : std::nullopt;
    if (!x || !y)
        return u"“%1” needs two numbers between -2000 and 2000, as in move:10,-5"_s.arg(text);
    RemoteInput input;
    input.action = action;
    input.x = *x;
    input.y = *y;
    return input;
}

Result<RemoteInput, QString> keyPress(QStringView arguments, QStringView text)
{
    const qsizetype colon = arguments.indexOf(u':');
    const QStringView codeText = colon < 0 ? arguments : arguments.first(colon);
    bool ok = false;
    const uint code = codeText.toUInt(&ok);
    if (!ok || code > 65535)
        return u"“%1” needs a key code from 0 to 65535, as in key:0:command,shift"_s.arg(text);
    RemoteInput input;
    input.action = RemoteInput::Action::keyPress;
    input.keyCode = quint16(code);
    if (colon < 0)
        return input;
    QList<KeyboardModifier> modifiers;
    for (const QStringView name : arguments.sliced(colon + 1).split(u',')) {
        const std::optional<KeyboardModifier> modifier = keyboardModifierFromName(name);
        if (!modifier)
            return u"“%1” is not a modifier; use shift, control, option, command, capsLock or function"_s.arg(name);
        modifiers.append(*modifier);
    }
    input.modifiers = modifiers;
    return input;
}

} // namespace

Result<RemoteInput, QString> parseInputArgument(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    const QStringView name = colon < 0 ? text : text.first(colon);
    const QStringView arguments = colon < 0 ? QStringView() : text.sliced(colon + 1);

    if (name == u"key")
        return keyPress(arguments, text);
    const std::optional<RemoteInput::Action> action = remoteInputActionFromName(name);
    if (!action || *action == RemoteInput::Action::keyPress)
        return u"“%1” is not an input; use move, scroll, leftClick, rightClick, buttonDown, buttonUp or key"_s.arg(
            text);
    if (*action == RemoteInput::Action::move || *action == RemoteInput::Action::scroll)
        return pointerAmounts(*action, arguments, text);
    if (colon >= 0)
        return u"“%1” takes no values"_s.arg(name);
    RemoteInput input;
    input.action = *action;
    return input;
}

} // namespace tarnwick::client
