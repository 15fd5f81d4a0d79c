#pragma once

#include "Tarnwick/pairing/PairingStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <optional>

namespace tarnwick::testing {

// The pairing store's calls run to their answer, for tests that look at what was stored rather
// than at the waiting.
struct PairingStoreNow {
    // Whether the call said it waited for an unlock before answering.
    bool waitedForUnlock = false;

    template <typename Answer, typename Start>
    Answer run(Start start)
    {
        std::optional<Answer> answer;
        const std::unique_ptr<KeychainCall> call =
            start(KeychainReply<Answer>{.waitingForUnlock = [this] { waitedForUnlock = true; },
                                        .done = [&answer](Answer given) { answer = std::move(given); }});
        const QDeadlineTimer deadline(30'000);
        while (!answer && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (!answer)
            qFatal("PairingStoreNow: the store gave no answer in 30 s");
        return std::move(*answer);
    }

    template <typename T>
    Result<std::optional<T>, PairingLoadFailure> load(SecureStore &store, const QString &account)
    {
        return run<Result<std::optional<T>, PairingLoadFailure>>(
            [&](auto reply) { return PairingStore::load<T>(store, account, std::move(reply)); });
    }

    template <typename T>
    PairingStore::SaveAnswer save(SecureStore &store, const T &value, const QString &account)
    {
        return run<PairingStore::SaveAnswer>(
            [&](auto reply) { return PairingStore::save(store, value, account, std::move(reply)); });
    }

    PairingStore::RemoveAnswer remove(SecureStore &store, const QString &account)
    {
        return run<PairingStore::RemoveAnswer>(
            [&](auto reply) { return PairingStore::remove(store, account, std::move(reply)); });
    }
};

} // namespace tarnwick::testing
