#pragma once

#include <QByteArray>
#include <QString>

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

// One generic-password item in the platform's secret store, in the keychain's shape. Every call
// answers a status; none retries or keeps state of its own.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The data of at most one item matching the query.
    virtual KeychainLookup copyMatching(const KeychainQuery &query) = 0;
    // Replaces only the data of the matching items; itemNotFound when there is none.
    virtual KeychainStatus update(const KeychainQuery &query, const QByteArray &data) = 0;
    // Adds an item with the query's attributes, the data and the accessibility.
    virtual KeychainStatus add(const KeychainQuery &query, const QByteArray &data,
                               KeychainAccessibility accessibility) = 0;
    // Deletes every matching item; itemNotFound when there was none.
    virtual KeychainStatus remove(const KeychainQuery &query) = 0;
};

} // namespace tarnwick
