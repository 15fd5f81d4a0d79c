// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/pairing/PairingStore.h"
#include "tests/support/KeychainCallRunner.h"

#include <QtGlobal>

#include <optional>

namespace tarnwick::testing {

// The pairing store's calls run to their answer, for tests that look at what was stored rather
// than at the waiting.
struct PairingStoreNow {
    template <typename Answer, typename Start>
    static Answer run(Start start)
    {
        KeychainOutcome<Answer> outcome = runKeychainCall<Answer>(start);
        if (!outcome.answer)
            qFatal("PairingStoreNow: the store gave no answer");
        return std::move(*outcome.answer);
    }

    template <typename T>
    static Result<std::optional<T>, PairingLoadFailure> load(SecureStore &store, const QString &account)
    {
        return run<Result<std::optional<T>, PairingLoadFailure>>(
            [&](auto reply) { return PairingStore::load<T>(store, account, std::move(reply)); });
    }

    template <typename T>
    static PairingStore::SaveAnswer save(SecureStore &store, const T &value, const QString &account)
    {
        return run<PairingStore::SaveAnswer>(
            [&](auto reply) { return PairingStore::save(store, value, account, std::move(reply)); });
    }

    static PairingStore::RemoveAnswer remove(SecureStore &store, const QString &account)
    {
        return run<PairingStore::RemoveAnswer>(
            [&](auto reply) { return PairingStore::remove(store, account, std::move(reply)); });
    }
};

} // namespace tarnwick::testing
