// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"
#include "Tarnwick/protocol/Messages.h"

#include <QString>
#include <QStringView>

namespace tarnwick::client {

// The command-line form of one input message:
//   move:DX,DY   scroll:DX,DY   leftClick   rightClick   buttonDown   buttonUp
//   key:CODE   key:CODE:MODIFIER,MODIFIER...   (modifiers by their JSON names, e.g. command,shift)
// On failure, the text says what is wrong with the argument.
[[nodiscard]] Result<RemoteInput, QString> parseInputArgument(QStringView text);

} // namespace tarnwick::client
