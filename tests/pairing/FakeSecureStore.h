#pragma once

#include "Tarnwick/pairing/SecureStore.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace tarnwick::testing {

// An in-memory secret store for one item. It answers like the real one unless a test scripted the
// next status of a call, and it aborts the run on any query for an item the test did not name.
class FakeSecureStore final : public SecureStore {
public:
    enum class Call { copyMatching, update, add, remove };

    struct Item {
        QByteArray data;
        KeychainAccessibility accessibility;
    };

    explicit FakeSecureStore(KeychainQuery expected) : m_expected(std::move(expected)) {}

    // The next call of this kind answers the status and changes nothing.
    void failNext(Call call, KeychainStatus status) { m_scripted.insert(call, status); }
    // The next lookup answers success without any data.
    void answerSuccessWithoutDataNext() { m_successWithoutData = true; }
    void putItem(const QByteArray &data) { m_item = Item{data, KeychainAccessibility::whenUnlockedThisDeviceOnly}; }

    [[nodiscard]] const std::optional<Item> &item() const { return m_item; }
    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }

    KeychainLookup copyMatching(const KeychainQuery &query) override
    {
        begin(Call::copyMatching, query);
        if (m_successWithoutData) {
            m_successWithoutData = false;
            return KeychainLookup{keychainStatus::success, std::nullopt};
        }
        if (const std::optional<KeychainStatus> status = scripted(Call::copyMatching))
            return KeychainLookup{*status, std::nullopt};
        if (!m_item)
            return KeychainLookup{keychainStatus::itemNotFound, std::nullopt};
        return KeychainLookup{keychainStatus::success, m_item->data};
    }

    KeychainStatus update(const KeychainQuery &query, const QByteArray &data) override
    {
        begin(Call::update, query);
        if (const std::optional<KeychainStatus> status = scripted(Call::update))
            return *status;
        if (!m_item)
            return keychainStatus::itemNotFound;
        m_item->data = data;
        return keychainStatus::success;
    }

    KeychainStatus add(const KeychainQuery &query, const QByteArray &data, KeychainAccessibility accessibility) override
    {
        begin(Call::add, query);
        if (const std::optional<KeychainStatus> status = scripted(Call::add))
            return *status;
        if (m_item)
            qFatal("FakeSecureStore: add over an existing item; the real store would hold two");
        m_item = Item{data, accessibility};
        return keychainStatus::success;
    }

    KeychainStatus remove(const KeychainQuery &query) override
    {
        begin(Call::remove, query);
        if (const std::optional<KeychainStatus> status = scripted(Call::remove))
            return *status;
        if (!m_item)
            return keychainStatus::itemNotFound;
        m_item.reset();
        return keychainStatus::success;
    }

private:
    void begin(Call call, const KeychainQuery &query)
    {
        if (!(query == m_expected))
            qFatal(R"(FakeSecureStore: a query for service "%s" account "%s" nobody expected)",
                   qPrintable(query.service), qPrintable(query.account));
        m_calls.append(call);
    }

    std::optional<KeychainStatus> scripted(Call call)
    {
        const auto found = m_scripted.constFind(call);
        if (found == m_scripted.constEnd())
            return std::nullopt;
        const KeychainStatus status = *found;
        m_scripted.erase(found);
        return status;
    }

    KeychainQuery m_expected;
    QMap<Call, KeychainStatus> m_scripted;
    bool m_successWithoutData = false;
    std::optional<Item> m_item;
    QList<Call> m_calls;
};

} // namespace tarnwick::testing
