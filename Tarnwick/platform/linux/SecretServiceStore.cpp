#include "Tarnwick/platform/linux/SecretServiceStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"

#include <libsecret/secret.h>

#include <memory>

namespace tarnwick {

namespace {

// Items are matched by their attributes only, so an item stored by another program with the same
// service and account (secret-tool, say) is the same item to us.
const SecretSchema *pairingSchema()
{
    static const QByteArray name = QByteArray(applicationIdentifier.data(), applicationIdentifier.size()) + ".pairing";
    static const SecretSchema schema = {name.constData(),
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

constexpr auto pairingItemLabel = "Tarnwick pairing code";
constexpr auto dataContentType = "text/plain";

struct GErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GHashTableDeleter {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct SecretValueDeleter {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ItemListDeleter {
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorHandle = std::unique_ptr<GError, GErrorDeleter>;
using ServiceHandle = std::unique_ptr<SecretService, GObjectDeleter>;
using AttributesHandle = std::unique_ptr<GHashTable, GHashTableDeleter>;
using ValueHandle = std::unique_ptr<SecretValue, SecretValueDeleter>;
using ItemList = std::unique_ptr<GList, ItemListDeleter>;

// Which keychain status a Secret Service failure stands for.
KeychainStatus statusFor(const GError &error)
{
    if (g_error_matches(&error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return keychainStatus::interactionNotAllowed;
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return keychainStatus::userCanceled;
    if (g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
        g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED) ||
        g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return keychainStatus::authFailed;
    if (g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
        g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
        g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CLOSED))
        return keychainStatus::notAvailable;
    return keychainStatus::internalComponent;
}

// The session's Secret Service with an open session for secrets, or nothing when it can't be
// reached: no session bus, or nothing on it provides the service.
ServiceHandle reachService()
{
    GError *rawError = nullptr;
    ServiceHandle service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &rawError));
    const ErrorHandle error(rawError);
    return service;
}

AttributesHandle attributesFor(const KeychainQuery &query)
{
    // The class is implied: every Secret Service item is a generic secret.
    AttributesHandle attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(query.service.toUtf8().constData()));
    g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(query.account.toUtf8().constData()));
    return attributes;
}

ValueHandle valueFor(const QByteArray &data)
{
    return ValueHandle(secret_value_new(data.constData(), data.size(), dataContentType));
}

// The matching items, unlocked where the store allows it (which may ask the person).
struct Search {
    ItemList items;
    KeychainStatus status = keychainStatus::success;
};

Search search(SecretService *service, const KeychainQuery &query, int flags)
{
    GError *rawError = nullptr;
    ItemList items(secret_service_search_sync(service, pairingSchema(), attributesFor(query).get(),
                                              static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr,
                                              &rawError));
    const ErrorHandle error(rawError);
    if (error)
        return Search{nullptr, statusFor(*error)};
    if (!items)
        return Search{nullptr, keychainStatus::itemNotFound};
    return Search{std::move(items), keychainStatus::success};
}

// An item the unlock left locked: the person dismissed the prompt, or no prompt could be shown.
bool anyLocked(const GList *items)
{
    for (const GList *node = items; node; node = node->next) {
        if (secret_item_get_locked(static_cast<SecretItem *>(node->data)))
            return true;
    }
    return false;
}

} // namespace

KeychainLookup SecretServiceStore::copyMatching(const KeychainQuery &query)
{
    const ServiceHandle service = reachService();
    if (!service)
        return KeychainLookup{keychainStatus::notAvailable, std::nullopt};
    const Search found = search(service.get(), query, SECRET_SEARCH_LOAD_SECRETS);
    if (found.status != keychainStatus::success)
        return KeychainLookup{found.status, std::nullopt};
    if (anyLocked(found.items.get()))
        return KeychainLookup{keychainStatus::interactionNotAllowed, std::nullopt};

    const ValueHandle value(secret_item_get_secret(static_cast<SecretItem *>(found.items->data)));
    if (!value)
        return KeychainLookup{keychainStatus::success, std::nullopt};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value.get(), &length);
    return KeychainLookup{keychainStatus::success, QByteArray(bytes, static_cast<qsizetype>(length))};
}

KeychainStatus SecretServiceStore::update(const KeychainQuery &query, const QByteArray &data)
{
    const ServiceHandle service = reachService();
    if (!service)
        return keychainStatus::notAvailable;
    const Search found = search(service.get(), query, SECRET_SEARCH_ALL);
    if (found.status != keychainStatus::success)
        return found.status;
    if (anyLocked(found.items.get()))
        return keychainStatus::interactionNotAllowed;

    const ValueHandle value = valueFor(data);
    for (GList *node = found.items.get(); node; node = node->next) {
        GError *rawError = nullptr;
        secret_item_set_secret_sync(static_cast<SecretItem *>(node->data), value.get(), nullptr, &rawError);
        const ErrorHandle error(rawError);
        if (error)
            return statusFor(*error);
    }
    return keychainStatus::success;
}

KeychainStatus SecretServiceStore::add(const KeychainQuery &query, const QByteArray &data,
                                       KeychainAccessibility accessibility)
{
    // The default collection is the login keyring: unlocked with the person's session and locked
    // with it. The Secret Service never copies items to another machine, so "this device only"
    // needs nothing more.
    switch (accessibility) {
    case KeychainAccessibility::whenUnlockedThisDeviceOnly: break;
    }
    const ServiceHandle service = reachService();
    if (!service)
        return keychainStatus::notAvailable;

    GError *rawError = nullptr;
    const ValueHandle value = valueFor(data);
    secret_service_store_sync(service.get(), pairingSchema(), attributesFor(query).get(), SECRET_COLLECTION_DEFAULT,
                              pairingItemLabel, value.get(), nullptr, &rawError);
    const ErrorHandle error(rawError);
    return error ? statusFor(*error) : keychainStatus::success;
}

KeychainStatus SecretServiceStore::remove(const KeychainQuery &query)
{
    const ServiceHandle service = reachService();
    if (!service)
        return keychainStatus::notAvailable;

    GError *rawError = nullptr;
    const gboolean removed =
        secret_service_clear_sync(service.get(), pairingSchema(), attributesFor(query).get(), nullptr, &rawError);
    const ErrorHandle error(rawError);
    if (error)
        return statusFor(*error);
    return removed ? keychainStatus::success : keychainStatus::itemNotFound;
}

} // namespace tarnwick
