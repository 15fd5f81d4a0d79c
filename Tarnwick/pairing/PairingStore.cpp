// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <QObject>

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

namespace {

// A save in flight: its update, then, when there was no item, its add.
class SaveCall final : public KeychainCall {
public:
    std::unique_ptr<KeychainCall> current;
    // Context of an answer given without asking the store; it goes with the call.
    QObject context;
};

} // namespace

std::unique_ptr<KeychainCall> saveData(SecureStore &store, const QString &account,
                                       Result<QByteArray, json::EncodingFailure> data, KeychainReply<SaveAnswer> reply)
{
    auto call = std::make_unique<SaveCall>();
    if (!data) {
        qCDebug(lcPairing, "The pairing has no JSON form: nothing is saved");
        QMetaObject::invokeMethod(
            &call->context,
            [done = std::move(reply.done), failure = data.failure()] { done(PairingEncodingError{failure}); },
            Qt::QueuedConnection);
        return call;
    }
    const KeychainQuery query = baseQuery(account);
    // Destroying the save cancels whichever call is current, so neither answer outlives `saving`.
    SaveCall *saving = call.get();
    call->current = store.update(
        query, data.value(),
        {.waitingForUnlock = reply.waitingForUnlock,
         .done = [&store, saving, query, bytes = data.value(), reply](KeychainStatus updated) {
             if (updated == keychainStatus::success) {
                 qCDebug(lcPairing, "The saved pairing was replaced");
                 reply.done(std::nullopt);
                 return;
             }
             if (updated != keychainStatus::itemNotFound) {
                 qCDebug(lcPairing, "The saved pairing couldn't be replaced: status %d", int(updated));
                 reply.done(StoreError{updated});
                 return;
             }
             qCDebug(lcPairing, "No pairing is saved yet: adding it");
             saving->current = store.add(
                 query, bytes, KeychainAccessibility::whenUnlockedThisDeviceOnly,
                 {.waitingForUnlock = reply.waitingForUnlock, .done = [done = reply.done](KeychainStatus added) {
                      qCDebug(lcPairing, "Adding the pairing answered status %d", int(added));
                      if (added == keychainStatus::success)
                          done(std::nullopt);
                      else
                          done(StoreError{added});
                  }});
         }});
    return call;
}

std::unique_ptr<KeychainCall> remove(SecureStore &store, const QString &account, KeychainReply<RemoveAnswer> reply)
{
    return store.remove(baseQuery(account),
                        {.waitingForUnlock = std::move(reply.waitingForUnlock),
                         .done = [done = std::move(reply.done)](KeychainStatus status) {
                             qCDebug(lcPairing, "Removing the saved pairing answered status %d", int(status));
                             if (status == keychainStatus::success || status == keychainStatus::itemNotFound)
                                 done(std::nullopt);
                             else
                                 done(StoreError{status});
                         }});
}

} // namespace PairingStore

} // namespace tarnwick
