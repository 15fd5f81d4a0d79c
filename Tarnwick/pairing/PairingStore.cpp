#include "Tarnwick/pairing/PairingStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

QString StoreError::description() const
{
    const std::optional<QString> message = keychainStatusMessage(status);
    return u"Couldn’t access saved pairing: "_s + (message ? *message : QString::number(status));
}

QString PairingDecodingError::description() const
{
    return u"The saved pairing couldn’t be read because it isn’t in the expected format."_s;
}

QString PairingEncodingError::description() const
{
    switch (failure) {
    case json::EncodingFailure::nonFiniteNumber:
        return u"The pairing couldn’t be saved: it holds a number JSON can’t represent."_s;
    case json::EncodingFailure::invalidText:
        return u"The pairing couldn’t be saved: it holds text that isn’t valid Unicode."_s;
    }
    return {};
}

namespace PairingStore {

QString serviceName()
{
    return applicationIdentifier + ".pairing"_L1;
}

KeychainQuery baseQuery(const QString &account)
{
    return KeychainQuery{KeychainItemClass::genericPassword, serviceName(), account};
}

std::optional<StoreError> remove(SecureStore &store, const QString &account)
{
    const KeychainStatus status = store.remove(baseQuery(account));
    if (status == keychainStatus::success || status == keychainStatus::itemNotFound)
        return std::nullopt;
    return StoreError{status};
}

} // namespace PairingStore

} // namespace tarnwick
