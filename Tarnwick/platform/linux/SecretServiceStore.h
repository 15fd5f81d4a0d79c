// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/pairing/SecureStore.h"

#include <memory>
#include <unordered_set>

namespace tarnwick {

namespace secretservice {
class Operation;
} // namespace secretservice

// The secure store on the desktop's Secret Service (the session's keyring). Items carry the two
// attributes "service" and "account" and are found by them alone, whoever wrote them; new items go
// into the default collection. With no Secret Service in the session every call fails with
// notAvailable: there is no fallback that would keep the secret in the clear.
// Calls are made on the main thread and answered there by libsecret, through GLib's main context,
// which Qt's event loop runs. Destroying the store cancels every call still in flight.
class SecretServiceStore final : public SecureStore {
public:
    SecretServiceStore() = default;
    ~SecretServiceStore() override;

    [[nodiscard]] std::unique_ptr<KeychainCall> copyMatching(const KeychainQuery &query,
                                                             KeychainReply<KeychainLookup> reply) override;
    [[nodiscard]] std::unique_ptr<KeychainCall> update(const KeychainQuery &query, const QByteArray &data,
                                                       KeychainReply<KeychainStatus> reply) override;
    [[nodiscard]] std::unique_ptr<KeychainCall> add(const KeychainQuery &query, const QByteArray &data,
                                                    KeychainAccessibility accessibility,
                                                    KeychainReply<KeychainStatus> reply) override;
    [[nodiscard]] std::unique_ptr<KeychainCall> remove(const KeychainQuery &query,
                                                       KeychainReply<KeychainStatus> reply) override;

private:
    // Each call from its start until it answers or is cancelled.
    std::unordered_set<secretservice::Operation *> m_inFlight;
};

} // namespace tarnwick
