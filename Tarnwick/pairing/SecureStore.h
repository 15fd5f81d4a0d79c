// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// A keychain status code. The values are the keychain's own, so every saved-pairing message reads
// the same whatever secret store holds the item.
using KeychainStatus = qint32;

namespace keychainStatus {
inline constexpr KeychainStatus success = 0;
inline constexpr KeychainStatus itemNotFound = -25300;
inline constexpr KeychainStatus notAvailable = -25291;
inline constexpr KeychainStatus authFailed = -25293;
inline constexpr KeychainStatus interactionNotAllowed = -25308;
inline constexpr KeychainStatus userCanceled = -128;
inline constexpr KeychainStatus internalComponent = -26276;
} // namespace keychainStatus

// Our fixed message for a status, or nothing for a status without one.
[[nodiscard]] std::optional<QString> keychainStatusMessage(KeychainStatus status);

enum class KeychainItemClass { genericPassword };

// Readable only while the person's session has the store unlocked, and never copied to another
// device.
enum class KeychainAccessibility { whenUnlockedThisDeviceOnly };

// The attributes that identify one item.
struct KeychainQuery {
    KeychainItemClass itemClass = KeychainItemClass::genericPassword;
    QString service;
    QString account;

    friend bool operator==(const KeychainQuery &, const KeychainQuery &) = default;
};

// A lookup's answer: its status, and the item's data when the store returned any.
struct KeychainLookup {
    KeychainStatus status = keychainStatus::itemNotFound;
    std::optional<QByteArray> data;
};

// A call to the store that has not answered yet. Destroying the handle cancels the call: its answer
// never comes, and an unlock prompt it put up is withdrawn. A call that has answered is left
// alone, so the handle may be destroyed at any time, also from inside its own answer.
class KeychainCall {
public:
    KeychainCall() = default;
    KeychainCall(const KeychainCall &) = delete;
    KeychainCall &operator=(const KeychainCall &) = delete;
    virtual ~KeychainCall() = default;
};

// How one call reports back, on the main thread and never from inside the call itself.
template <typename Answer>
struct KeychainReply {
    // Told, at most once, that the answer waits for the person to unlock the store. May be empty.
    std::function<void()> waitingForUnlock;
    // The answer, once.
    std::function<void(Answer)> done;
};

// One generic-password item in the platform's secret store, in the keychain's shape. Every call
// answers a status later, from the main loop, so that a store that waits on the person or does
// not answer at all never holds up anything else; none retries or keeps state of its own.
class SecureStore {
public:
    SecureStore() = default;
    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;
    virtual ~SecureStore() = default;

    // The data of at most one item matching the query.
    [[nodiscard]] virtual std::unique_ptr<KeychainCall> copyMatching(const KeychainQuery &query,
                                                                     KeychainReply<KeychainLookup> reply) = 0;
    // Replaces only the data of the matching items; itemNotFound when there is none.
    [[nodiscard]] virtual std::unique_ptr<KeychainCall> update(const KeychainQuery &query, const QByteArray &data,
                                                               KeychainReply<KeychainStatus> reply) = 0;
    // Adds an item with the query's attributes, the data and the accessibility.
    [[nodiscard]] virtual std::unique_ptr<KeychainCall> add(const KeychainQuery &query, const QByteArray &data,
                                                            KeychainAccessibility accessibility,
                                                            KeychainReply<KeychainStatus> reply) = 0;
    // Deletes every matching item; itemNotFound when there was none.
    [[nodiscard]] virtual std::unique_ptr<KeychainCall> remove(const KeychainQuery &query,
                                                               KeychainReply<KeychainStatus> reply) = 0;
};

} // namespace tarnwick
