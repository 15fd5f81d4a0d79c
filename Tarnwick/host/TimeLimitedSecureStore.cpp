// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/host/TimeLimitedSecureStore.h"

#include "Tarnwick/host/HostLog.h"

namespace tarnwick {

namespace {

// The store's call and its deadline; whichever ends first ends the other.
class LimitedCall final : public KeychainCall {
public:
    std::unique_ptr<KeychainCall> call;
    std::unique_ptr<ScheduledTask> deadline;
};

} // namespace

TimeLimitedSecureStore::TimeLimitedSecureStore(SecureStore &store, TaskScheduler &scheduler,
                                               std::chrono::milliseconds limit)
    : m_store(store), m_scheduler(scheduler), m_limit(limit)
{
}

template <typename Answer, typename Start>
std::unique_ptr<KeychainCall> TimeLimitedSecureStore::limited(KeychainReply<Answer> reply, Answer givenUp, Start start)
{
    auto limitedCall = std::make_unique<LimitedCall>();
    // Destroying the limited call ends both of its parts, so neither outlives `self`.
    LimitedCall *self = limitedCall.get();
    auto done = std::make_shared<std::function<void(Answer)>>(std::move(reply.done));
    // Neither answer may touch the limited call after giving it: the answer may destroy it. The
    // scheduler and the store both keep what they run alive while it runs.
    limitedCall->deadline = m_scheduler.schedule(m_limit, [self, done, givenUp = std::move(givenUp), limit = m_limit] {
        qCDebug(lcHost, "The keyring gave no answer within %lld s: the call is given up",
                qlonglong(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
        self->call.reset();
        (*done)(givenUp);
    });
    limitedCall->call = start(KeychainReply<Answer>{.waitingForUnlock = std::move(reply.waitingForUnlock),
                                                    .done = [self, done](Answer answer) {
                                                        self->deadline.reset();
                                                        (*done)(std::move(answer));
                                                    }});
    return limitedCall;
}

std::unique_ptr<KeychainCall> TimeLimitedSecureStore::copyMatching(const KeychainQuery &query,
                                                                   KeychainReply<KeychainLookup> reply)
{
    return limited(std::move(reply), KeychainLookup{keychainStatus::notAvailable, std::nullopt},
                   [&](KeychainReply<KeychainLookup> inner) { return m_store.copyMatching(query, std::move(inner)); });
}

std::unique_ptr<KeychainCall> TimeLimitedSecureStore::update(const KeychainQuery &query, const QByteArray &data,
                                                             KeychainReply<KeychainStatus> reply)
{
    return limited(std::move(reply), keychainStatus::notAvailable,
                   [&](KeychainReply<KeychainStatus> inner) { return m_store.update(query, data, std::move(inner)); });
}

std::unique_ptr<KeychainCall> TimeLimitedSecureStore::add(const KeychainQuery &query, const QByteArray &data,
                                                          KeychainAccessibility accessibility,
                                                          KeychainReply<KeychainStatus> reply)
{
    return limited(std::move(reply), keychainStatus::notAvailable, [&](KeychainReply<KeychainStatus> inner) {
        return m_store.add(query, data, accessibility, std::move(inner));
    });
}

std::unique_ptr<KeychainCall> TimeLimitedSecureStore::remove(const KeychainQuery &query,
                                                             KeychainReply<KeychainStatus> reply)
{
    return limited(std::move(reply), keychainStatus::notAvailable,
                   [&](KeychainReply<KeychainStatus> inner) { return m_store.remove(query, std::move(inner)); });
}

} // namespace tarnwick
