// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Json.h"
#include "Tarnwick/common/Result.h"
#include "Tarnwick/pairing/PairingLog.h"
#include "Tarnwick/pairing/SecureStore.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <variant>

namespace tarnwick {

// A failing secret-store call, by its status.
struct StoreError {
    KeychainStatus status = keychainStatus::success;

    // "Couldn’t access saved pairing: " and the status's message, or its decimal number.
    [[nodiscard]] QString description() const;
};

// The stored bytes are no JSON of the expected type.
struct PairingDecodingError {
    [[nodiscard]] QString description() const;
};

// The value has no JSON form (a text with a lone surrogate, say).
struct PairingEncodingError {
    json::EncodingFailure failure = json::EncodingFailure::invalidText;

    [[nodiscard]] QString description() const;
};

using PairingLoadFailure = std::variant<StoreError, PairingDecodingError>;
using PairingSaveFailure = std::variant<StoreError, PairingEncodingError>;

template <typename... Failures>
[[nodiscard]] QString describe(const std::variant<Failures...> &failure)
{
    return std::visit([](const auto &alternative) { return alternative.description(); }, failure);
}

// How a value type reads and writes its stored JSON. Only specialisations exist.
template <typename T>
struct PairingValueCodec;

template <>
struct PairingValueCodec<QString> {
    static Result<QByteArray, json::EncodingFailure> encode(const QString &value) { return json::encodeString(value); }
    static std::optional<QString> decode(const QByteArray &bytes) { return json::parseString(bytes); }
};

// The one secret the host keeps across restarts: a JSON value in one generic-password item per
// account. Nothing here keeps state; the secret store is passed in.
namespace PairingStore {

// The account of the host's pairing code.
inline constexpr QLatin1StringView hostCodeAccount{"host-code"};

// The application's identifier followed by ".pairing".
[[nodiscard]] QString serviceName();

// Exactly the three attributes that identify the item: class, service and account.
[[nodiscard]] KeychainQuery baseQuery(const QString &account);

using SaveAnswer = std::optional<PairingSaveFailure>;
using RemoveAnswer = std::optional<StoreError>;

// The stored bytes the lookup found, as the store's answer to a load.
template <typename T>
[[nodiscard]] Result<std::optional<T>, PairingLoadFailure> decodeLookup(const KeychainLookup &lookup)
{
    if (lookup.status == keychainStatus::itemNotFound) {
        qCDebug(lcPairing, "No pairing is saved");
        return std::optional<T>{};
    }
    if (lookup.status != keychainStatus::success || !lookup.data) {
        qCDebug(lcPairing, "The saved pairing couldn't be loaded: status %d", int(lookup.status));
        return PairingLoadFailure{StoreError{lookup.status}};
    }
    std::optional<T> value = PairingValueCodec<T>::decode(*lookup.data);
    if (!value) {
        qCDebug(lcPairing, "The saved pairing is no JSON of the expected type");
        return PairingLoadFailure{PairingDecodingError{}};
    }
    qCDebug(lcPairing, "The saved pairing was loaded");
    return value;
}

// The stored value, or nothing when there is no item.
template <typename T>
[[nodiscard]] std::unique_ptr<KeychainCall> load(SecureStore &store, const QString &account,
                                                 KeychainReply<Result<std::optional<T>, PairingLoadFailure>> reply)
{
    return store.copyMatching(
        baseQuery(account),
        {.waitingForUnlock = std::move(reply.waitingForUnlock),
         .done = [done = std::move(reply.done)](const KeychainLookup &lookup) { done(decodeLookup<T>(lookup)); }});
}

// Stores encoded data, replacing any earlier value: an update, then an add when there was no item.
[[nodiscard]] std::unique_ptr<KeychainCall> saveData(SecureStore &store, const QString &account,
                                                     Result<QByteArray, json::EncodingFailure> data,
                                                     KeychainReply<SaveAnswer> reply);

// Stores the value, replacing any earlier one. An existing item keeps its accessibility; only a
// new one gets it. A value without a JSON form writes nothing.
template <typename T>
[[nodiscard]] std::unique_ptr<KeychainCall> save(SecureStore &store, const T &value, const QString &account,
                                                 KeychainReply<SaveAnswer> reply)
{
    return saveData(store, account, PairingValueCodec<T>::encode(value), std::move(reply));
}

// Deletes the account's item. An item that was already gone counts as removed.
[[nodiscard]] std::unique_ptr<KeychainCall> remove(SecureStore &store, const QString &account,
                                                   KeychainReply<RemoveAnswer> reply);

} // namespace PairingStore

} // namespace tarnwick
