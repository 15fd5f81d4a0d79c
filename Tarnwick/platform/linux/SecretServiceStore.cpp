// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/SecretServiceStore.h"

#include "Tarnwick/common/ApplicationIdentity.h"
#include "Tarnwick/platform/linux/SecretServiceLog.h"
#include "Tarnwick/platform/linux/SecretServiceOperation.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <libsecret/secret.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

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

using secretservice::GObjectDeleter;
using secretservice::Operation;

struct GErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
struct GHashTableDeleter {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct SecretValueDeleter {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ObjectListDeleter {
    void operator()(GList *objects) const { g_list_free_full(objects, g_object_unref); }
};

using ErrorHandle = std::unique_ptr<GError, GErrorDeleter>;
using ServiceHandle = std::unique_ptr<SecretService, GObjectDeleter>;
using AttributesHandle = std::unique_ptr<GHashTable, GHashTableDeleter>;
using ValueHandle = std::unique_ptr<SecretValue, SecretValueDeleter>;
// Items, or the one collection an add goes into.
using ObjectList = std::unique_ptr<GList, ObjectListDeleter>;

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

// The service's own words go to the debug log only, for whoever files a bug.
void logFailure(const char *step, const GError &error)
{
    qCDebug(lcSecretService, "%s failed: %s", step, error.message);
}

KeychainStatus statusFor(const char *step, const GError &error)
{
    logFailure(step, error);
    return statusFor(error);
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

bool anyLocked(const GList *objects)
{
    for (const GList *node = objects; node; node = node->next) {
        const bool locked = SECRET_IS_ITEM(node->data) ? secret_item_get_locked(SECRET_ITEM(node->data))
                                                       : secret_collection_get_locked(SECRET_COLLECTION(node->data));
        if (locked)
            return true;
    }
    return false;
}

// libsecret calls back on the GLib main context of the thread that asked, and Qt's loop runs that
// context only with its GLib event dispatcher (not with QT_NO_GLIB set, say).
bool loopRunsGlibContext()
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

// The steps every call shares: reach the service, then unlock whatever the call works on, telling
// the caller first that the answer now waits for the person.
class ServiceOperation : public Operation {
public:
    void start();

protected:
    using Operation::Operation;

    [[nodiscard]] SecretService *service() const { return m_service.get(); }
    [[nodiscard]] GList *objects() const { return m_objects.get(); }

    // The matching items, at most one without SECRET_SEARCH_ALL, then unlocked. None is itemNotFound.
    void searchThenUnlock(const KeychainQuery &query, SecretSearchFlags flags);
    // Works on these objects, unlocked first when any is locked.
    void unlockThen(ObjectList objects);

    virtual void withService() = 0;
    // Nothing in objects() is locked.
    virtual void withUnlocked() = 0;
    virtual void tellWaitingForUnlock() = 0;
    // Answers this status, which frees the operation.
    virtual void fail(KeychainStatus status) = 0;

private:
    static void serviceReached(GObject *source, GAsyncResult *result, gpointer data);
    static void searched(GObject *source, GAsyncResult *result, gpointer data);
    static void unlocked(GObject *source, GAsyncResult *result, gpointer data);

    ServiceHandle m_service;
    ObjectList m_objects;
};

void ServiceOperation::start()
{
    if (!loopRunsGlibContext()) {
        qCWarning(lcSecretService, "The event loop does not run GLib's main context: the keyring cannot answer");
        // Qt's loop answers instead, since GLib's would never call back.
        QTimer::singleShot(0, [this] {
            if (auto *self = resume<ServiceOperation>(this))
                self->fail(keychainStatus::notAvailable);
        });
        return;
    }
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancellable(), &ServiceOperation::serviceReached, this);
}

void ServiceOperation::serviceReached(GObject * /*source*/, GAsyncResult *result, gpointer data)
{
    GError *rawError = nullptr;
    ServiceHandle service(secret_service_get_finish(result, &rawError));
    const ErrorHandle error(rawError);
    auto *self = resume<ServiceOperation>(data);
    if (!self)
        return;
    // No session bus, or nothing on it provides the service.
    if (!service) {
        if (error)
            logFailure("Reaching the Secret Service", *error);
        self->fail(keychainStatus::notAvailable);
        return;
    }
    self->m_service = std::move(service);
    self->withService();
}

void ServiceOperation::searchThenUnlock(const KeychainQuery &query, SecretSearchFlags flags)
{
    secret_service_search(service(), pairingSchema(), attributesFor(query).get(), flags, cancellable(),
                          &ServiceOperation::searched, this);
}

void ServiceOperation::searched(GObject *source, GAsyncResult *result, gpointer data)
{
    GError *rawError = nullptr;
    ObjectList items(secret_service_search_finish(SECRET_SERVICE(source), result, &rawError));
    const ErrorHandle error(rawError);
    auto *self = resume<ServiceOperation>(data);
    if (!self)
        return;
    if (error)
        self->fail(statusFor("Searching", *error));
    else if (!items)
        self->fail(keychainStatus::itemNotFound);
    else
        self->unlockThen(std::move(items));
}

void ServiceOperation::unlockThen(ObjectList objects)
{
    m_objects = std::move(objects);
    if (!anyLocked(m_objects.get())) {
        withUnlocked();
        return;
    }
    qCDebug(lcSecretService, "Waiting for the keyring to be unlocked");
    // Should the caller cancel from inside, the unlock ends at once with the cancellation.
    tellWaitingForUnlock();
    // This is what shows the keyring's prompt.
    secret_service_unlock(service(), m_objects.get(), cancellable(), &ServiceOperation::unlocked, this);
}

void ServiceOperation::unlocked(GObject *source, GAsyncResult *result, gpointer data)
{
    GError *rawError = nullptr;
    GList *rawUnlocked = nullptr;
    secret_service_unlock_finish(SECRET_SERVICE(source), result, &rawUnlocked, &rawError);
    const ObjectList unlockedObjects(rawUnlocked);
    const ErrorHandle error(rawError);
    auto *self = resume<ServiceOperation>(data);
    if (!self)
        return;
    if (error)
        self->fail(statusFor("Unlocking", *error));
    // The person dismissed the prompt, or no prompt could be shown.
    else if (anyLocked(self->objects()))
        self->fail(keychainStatus::interactionNotAllowed);
    else
        self->withUnlocked();
}

KeychainStatus answerFor(KeychainStatus status, std::type_identity<KeychainStatus> /*answer*/)
{
    return status;
}

KeychainLookup answerFor(KeychainStatus status, std::type_identity<KeychainLookup> /*answer*/)
{
    return KeychainLookup{status, std::nullopt};
}

// A call that answers with an Answer, through the caller's reply.
template <typename Answer>
class Answering : public ServiceOperation {
public:
    Answering(Registry &registry, KeychainReply<Answer> reply) : ServiceOperation(registry), m_reply(std::move(reply))
    {
    }

protected:
    // Frees the operation, then answers: the answer may end the handle or the store.
    void answer(Answer answer)
    {
        std::function<void(Answer)> done = std::move(m_reply.done);
        delete this;
        if (done)
            done(std::move(answer));
    }

    void fail(KeychainStatus status) final { answer(answerFor(status, std::type_identity<Answer>())); }

    void tellWaitingForUnlock() final
    {
        // Told at most once, and taken out first: telling may cancel the call.
        if (const std::function<void()> waiting = std::exchange(m_reply.waitingForUnlock, {}))
            waiting();
    }

    void forgetReply() final { m_reply = {}; }

private:
    KeychainReply<Answer> m_reply;
};

// The data of the first matching item.
class LookupOperation final : public Answering<KeychainLookup> {
public:
    LookupOperation(Registry &registry, KeychainQuery query, KeychainReply<KeychainLookup> reply)
        : Answering(registry, std::move(reply)), m_query(std::move(query))
    {
    }

private:
    void withService() override { searchThenUnlock(m_query, SECRET_SEARCH_NONE); }

    void withUnlocked() override
    {
        secret_item_load_secret(SECRET_ITEM(objects()->data), cancellable(), &LookupOperation::loaded, this);
    }

    static void loaded(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *rawError = nullptr;
        secret_item_load_secret_finish(SECRET_ITEM(source), result, &rawError);
        const ErrorHandle error(rawError);
        auto *self = resume<LookupOperation>(data);
        if (!self)
            return;
        if (error) {
            self->fail(statusFor("Loading the secret", *error));
            return;
        }
        const ValueHandle value(secret_item_get_secret(SECRET_ITEM(source)));
        if (!value) {
            self->answer(KeychainLookup{keychainStatus::success, std::nullopt});
            return;
        }
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        self->answer(KeychainLookup{keychainStatus::success, QByteArray(bytes, static_cast<qsizetype>(length))});
    }

    KeychainQuery m_query;
};

// Sets the data of every matching item, one after the other.
class UpdateOperation final : public Answering<KeychainStatus> {
public:
    UpdateOperation(Registry &registry, KeychainQuery query, const QByteArray &data,
                    KeychainReply<KeychainStatus> reply)
        : Answering(registry, std::move(reply)), m_query(std::move(query)), m_value(valueFor(data))
    {
    }

private:
    void withService() override { searchThenUnlock(m_query, SECRET_SEARCH_ALL); }

    void withUnlocked() override
    {
        m_next = objects();
        setNext();
    }

    void setNext()
    {
        if (!m_next) {
            answer(keychainStatus::success);
            return;
        }
        SecretItem *item = SECRET_ITEM(m_next->data);
        m_next = m_next->next;
        secret_item_set_secret(item, m_value.get(), cancellable(), &UpdateOperation::set, this);
    }

    static void set(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *rawError = nullptr;
        secret_item_set_secret_finish(SECRET_ITEM(source), result, &rawError);
        const ErrorHandle error(rawError);
        auto *self = resume<UpdateOperation>(data);
        if (!self)
            return;
        if (error)
            self->fail(statusFor("Setting the secret", *error));
        else
            self->setNext();
    }

    KeychainQuery m_query;
    ValueHandle m_value;
    GList *m_next = nullptr;
};

// Stores a new item in the default collection, which is unlocked first when it exists and is locked.
class AddOperation final : public Answering<KeychainStatus> {
public:
    AddOperation(Registry &registry, const KeychainQuery &query, const QByteArray &data,
                 KeychainReply<KeychainStatus> reply)
        : Answering(registry, std::move(reply)), m_attributes(attributesFor(query)), m_value(valueFor(data))
    {
    }

private:
    void withService() override
    {
        secret_collection_for_alias(service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable(),
                                    &AddOperation::collectionFound, this);
    }

    static void collectionFound(GObject * /*source*/, GAsyncResult *result, gpointer data)
    {
        GError *rawError = nullptr;
        SecretCollection *collection = secret_collection_for_alias_finish(result, &rawError);
        ObjectList objects(collection ? g_list_append(nullptr, collection) : nullptr);
        const ErrorHandle error(rawError);
        auto *self = resume<AddOperation>(data);
        if (!self)
            return;
        if (error)
            self->fail(statusFor("Finding the default collection", *error));
        // No default collection yet: storing creates it.
        else if (!objects)
            self->withUnlocked();
        else
            self->unlockThen(std::move(objects));
    }

    void withUnlocked() override
    {
        secret_service_store(service(), pairingSchema(), m_attributes.get(), SECRET_COLLECTION_DEFAULT,
                             pairingItemLabel, m_value.get(), cancellable(), &AddOperation::stored, this);
    }

    static void stored(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *rawError = nullptr;
        secret_service_store_finish(SECRET_SERVICE(source), result, &rawError);
        const ErrorHandle error(rawError);
        auto *self = resume<AddOperation>(data);
        if (!self)
            return;
        if (error)
            self->fail(statusFor("Storing", *error));
        else
            self->answer(keychainStatus::success);
    }

    AttributesHandle m_attributes;
    ValueHandle m_value;
};

// Deletes every matching item, one after the other.
class RemoveOperation final : public Answering<KeychainStatus> {
public:
    RemoveOperation(Registry &registry, KeychainQuery query, KeychainReply<KeychainStatus> reply)
        : Answering(registry, std::move(reply)), m_query(std::move(query))
    {
    }

private:
    void withService() override { searchThenUnlock(m_query, SECRET_SEARCH_ALL); }

    void withUnlocked() override
    {
        m_next = objects();
        deleteNext();
    }

    void deleteNext()
    {
        if (!m_next) {
            answer(keychainStatus::success);
            return;
        }
        SecretItem *item = SECRET_ITEM(m_next->data);
        m_next = m_next->next;
        secret_item_delete(item, cancellable(), &RemoveOperation::deleted, this);
    }

    static void deleted(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *rawError = nullptr;
        secret_item_delete_finish(SECRET_ITEM(source), result, &rawError);
        const ErrorHandle error(rawError);
        auto *self = resume<RemoveOperation>(data);
        if (!self)
            return;
        if (error)
            self->fail(statusFor("Deleting", *error));
        else
            self->deleteNext();
    }

    KeychainQuery m_query;
    GList *m_next = nullptr;
};

KeychainStatus statusOf(KeychainStatus status)
{
    return status;
}

KeychainStatus statusOf(const KeychainLookup &lookup)
{
    return lookup.status;
}

// Every answer goes to the log by its status, never with the data it carries.
template <typename Answer>
KeychainReply<Answer> logged(const char *call, const KeychainQuery &query, KeychainReply<Answer> reply)
{
    reply.done = [call, account = query.account, done = std::move(reply.done)](Answer answer) {
        qCDebug(lcSecretService, "%s of the item \"%s\" answered status %d", call, qUtf8Printable(account),
                int(statusOf(answer)));
        if (done)
            done(std::move(answer));
    };
    return reply;
}

template <typename Kind, typename... Arguments>
std::unique_ptr<KeychainCall> startOperation(Arguments &&...arguments)
{
    // Owned by its steps from here on; the caller holds only the handle.
    auto *operation = new Kind(std::forward<Arguments>(arguments)...);
    std::unique_ptr<KeychainCall> handle = operation->handle();
    operation->start();
    return handle;
}

} // namespace

SecretServiceStore::~SecretServiceStore()
{
    // Each cancel takes its operation out of the set.
    while (!m_inFlight.empty())
        (*m_inFlight.begin())->cancel();
}

std::unique_ptr<KeychainCall> SecretServiceStore::copyMatching(const KeychainQuery &query,
                                                               KeychainReply<KeychainLookup> reply)
{
    return startOperation<LookupOperation>(m_inFlight, query, logged("Lookup", query, std::move(reply)));
}

std::unique_ptr<KeychainCall> SecretServiceStore::update(const KeychainQuery &query, const QByteArray &data,
                                                         KeychainReply<KeychainStatus> reply)
{
    return startOperation<UpdateOperation>(m_inFlight, query, data, logged("Update", query, std::move(reply)));
}

std::unique_ptr<KeychainCall> SecretServiceStore::add(const KeychainQuery &query, const QByteArray &data,
                                                      KeychainAccessibility accessibility,
                                                      KeychainReply<KeychainStatus> reply)
{
    // The default collection is the login keyring: unlocked with the person's session and locked
    // with it. The Secret Service never copies items to another machine, so "this device only"
    // needs nothing more.
    switch (accessibility) {
    case KeychainAccessibility::whenUnlockedThisDeviceOnly: break;
    }
    return startOperation<AddOperation>(m_inFlight, query, data, logged("Add", query, std::move(reply)));
}

std::unique_ptr<KeychainCall> SecretServiceStore::remove(const KeychainQuery &query,
                                                         KeychainReply<KeychainStatus> reply)
{
    return startOperation<RemoveOperation>(m_inFlight, query, logged("Removal", query, std::move(reply)));
}

} // namespace tarnwick
