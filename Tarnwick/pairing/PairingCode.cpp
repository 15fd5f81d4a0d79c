// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingCode.h"

#include "Tarnwick/common/Text.h"

#include <QRandomGenerator>

namespace tarnwick {

namespace {

// A character is white space when its first code point is (so "\r\n" is one such character).
bool isRemovedFromCode(QStringView character)
{
    return character == u"-" || character.front().isSpace();
}

} // namespace

QString generatePairingCode()
{
    QRandomGenerator *random = QRandomGenerator::system();
    QString code;
    code.reserve(pairingCodeLength + 2);
    for (qsizetype i = 0; i < pairingCodeLength; ++i) {
        if (i > 0 && i % pairingCodeGroupLength == 0)
            code.append(u'-');
        code.append(pairingCodeAlphabet.at(random->bounded(int(pairingCodeAlphabet.size()))));
    }
    return code;
}

QString normalizePairingCode(const QString &text)
{
    QString normalized;
    forEachCharacter(text.toUpper(), [&normalized](QStringView character) {
        if (!isRemovedFromCode(character))
            normalized.append(character);
    });
    return normalized;
}

bool isValidPairingCode(const QString &text)
{
    qsizetype count = 0;
    bool allInAlphabet = true;
    forEachCharacter(normalizePairingCode(text), [&](QStringView character) {
        ++count;
        allInAlphabet = allInAlphabet && character.size() == 1 && pairingCodeAlphabet.contains(character.front());
    });
    return count == pairingCodeLength && allInAlphabet;
}

} // namespace tarnwick
