// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/SecureStore.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

std::optional<QString> keychainStatusMessage(KeychainStatus status)
{
    switch (status) {
    case keychainStatus::success: return u"No error."_s;
    case keychainStatus::itemNotFound: return u"The item couldn’t be found in the keyring."_s;
    case keychainStatus::notAvailable: return u"No keyring is running in this session."_s;
    case keychainStatus::authFailed: return u"The keyring refused access."_s;
    case keychainStatus::interactionNotAllowed: return u"The keyring is locked."_s;
    case keychainStatus::userCanceled: return u"The keyring stayed locked because its prompt was dismissed."_s;
    case keychainStatus::internalComponent: return u"The keyring gave an answer that couldn’t be understood."_s;
    default: return std::nullopt;
    }
}

} // namespace tarnwick
