#pragma once

#include "Tarnwick/pairing/SecureStore.h"

namespace tarnwick {

// The secure store on the desktop's Secret Service (the session's keyring). Items carry the two
// attributes "service" and "account" and are found by them alone, whoever wrote them; new items go
// into the default collection. With no Secret Service in the session every call fails with
// notAvailable: there is no fallback that would keep the secret in the clear.
class SecretServiceStore final : public SecureStore {
public:
    KeychainLookup copyMatching(const KeychainQuery &query) override;
    KeychainStatus update(const KeychainQuery &query, const QByteArray &data) override;
    KeychainStatus add(const KeychainQuery &query, const QByteArray &data,
                       KeychainAccessibility accessibility) override;
    KeychainStatus remove(const KeychainQuery &query) override;
};

} // namespace tarnwick
