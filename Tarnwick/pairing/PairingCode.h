// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

namespace tarnwick {

// Capital letters without I and O, then the digits 2 to 9: nothing that reads like another.
inline constexpr QStringView pairingCodeAlphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Characters in a code, and its display form: three groups of four joined by "-".
inline constexpr qsizetype pairingCodeLength = 12;
inline constexpr qsizetype pairingCodeGroupLength = 4;

// A new code in display form, from the system's cryptographically secure random source.
[[nodiscard]] QString generatePairingCode();

// Upper-cases the text (all of Unicode, whatever the locale) and drops every white-space
// character and "-". The result may still be no valid code.
[[nodiscard]] QString normalizePairingCode(const QString &text);

// True when the text, in any typed form, normalises to twelve characters of the alphabet.
[[nodiscard]] bool isValidPairingCode(const QString &text);

} // namespace tarnwick
