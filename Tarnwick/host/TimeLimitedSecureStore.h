// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/TaskScheduler.h"
#include "Tarnwick/pairing/SecureStore.h"

#include <chrono>

namespace tarnwick {

// A secret store whose calls give up after a time limit: a keyring that never answers (its
// daemon stopped, or an unlock prompt left standing) answers notAvailable then, like a keyring
// that is not there. The call given up on is cancelled, so its prompt goes too.
class TimeLimitedSecureStore final : public SecureStore {
public:
    TimeLimitedSecureStore(SecureStore &store, TaskScheduler &scheduler, std::chrono::milliseconds limit);

    std::unique_ptr<KeychainCall> copyMatching(const KeychainQuery &query,
                                               KeychainReply<KeychainLookup> reply) override;
    std::unique_ptr<KeychainCall> update(const KeychainQuery &query, const QByteArray &data,
                                         KeychainReply<KeychainStatus> reply) override;
    std::unique_ptr<KeychainCall> add(const KeychainQuery &query, const QByteArray &data,
                                      KeychainAccessibility accessibility,
                                      KeychainReply<KeychainStatus> reply) override;
    std::unique_ptr<KeychainCall> remove(const KeychainQuery &query, KeychainReply<KeychainStatus> reply) override;

private:
    template <typename Answer, typename Start>
    std::unique_ptr<KeychainCall> limited(KeychainReply<Answer> reply, Answer givenUp, Start start);

    SecureStore &m_store;
    TaskScheduler &m_scheduler;
    std::chrono::milliseconds m_limit;
};

} // namespace tarnwick
