// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/pairing/SecureStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick::testing {

// An in-memory secret store for one item. It answers like the real one, from the main loop, unless
// a test scripted the next status of a call or holds the answers back, and it aborts the run on
// any query for an item the test did not name. A call acts on the item when it is made; only its
// answer waits.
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
    void removeItem() { m_item.reset(); }

    // Answers wait until answerHeld(), as when the store's daemon does not answer.
    void holdAnswers(bool hold = true) { m_holding = hold; }
    // The next call first says it waits for an unlock, and its answer is held until answerHeld().
    void askForUnlockNext() { m_askForUnlock = true; }
    // Gives every held answer whose call is still wanted, in the order the calls were made.
    void answerHeld()
    {
        for (const std::shared_ptr<Pending> &pending : std::exchange(m_held, {}))
            post(pending);
    }

    [[nodiscard]] const std::optional<Item> &item() const { return m_item; }
    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }
    // Calls whose handle was destroyed before they answered.
    [[nodiscard]] int cancelledCount() const { return m_cancelled; }

    std::unique_ptr<KeychainCall> copyMatching(const KeychainQuery &query, KeychainReply<KeychainLookup> reply) override
    {
        begin(Call::copyMatching, query);
        return answer(std::move(reply), lookup());
    }

    std::unique_ptr<KeychainCall> update(const KeychainQuery &query, const QByteArray &data,
                                         KeychainReply<KeychainStatus> reply) override
    {
        begin(Call::update, query);
        KeychainStatus status = keychainStatus::itemNotFound;
        if (const std::optional<KeychainStatus> scriptedStatus = scripted(Call::update)) {
            status = *scriptedStatus;
        } else if (m_item) {
            m_item->data = data;
            status = keychainStatus::success;
        }
        return answer(std::move(reply), status);
    }

    std::unique_ptr<KeychainCall> add(const KeychainQuery &query, const QByteArray &data,
                                      KeychainAccessibility accessibility, KeychainReply<KeychainStatus> reply) override
    {
        begin(Call::add, query);
        KeychainStatus status = keychainStatus::success;
        if (const std::optional<KeychainStatus> scriptedStatus = scripted(Call::add)) {
            status = *scriptedStatus;
        } else {
            if (m_item)
                qFatal("FakeSecureStore: add over an existing item; the real store would hold two");
            m_item = Item{data, accessibility};
        }
        return answer(std::move(reply), status);
    }

    std::unique_ptr<KeychainCall> remove(const KeychainQuery &query, KeychainReply<KeychainStatus> reply) override
    {
        begin(Call::remove, query);
        KeychainStatus status = keychainStatus::itemNotFound;
        if (const std::optional<KeychainStatus> scriptedStatus = scripted(Call::remove)) {
            status = *scriptedStatus;
        } else if (m_item) {
            m_item.reset();
            status = keychainStatus::success;
        }
        return answer(std::move(reply), status);
    }

private:
    struct Pending {
        std::function<void()> deliver;
        bool over = false; // answered or cancelled
    };

    class FakeCall final : public KeychainCall {
    public:
        FakeCall(std::shared_ptr<Pending> pending, int &cancelled)
            : m_pending(std::move(pending)), m_cancelled(cancelled)
        {
        }
        ~FakeCall() override
        {
            if (!std::exchange(m_pending->over, true))
                ++m_cancelled;
        }

    private:
        std::shared_ptr<Pending> m_pending;
        int &m_cancelled;
    };

    KeychainLookup lookup()
    {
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

    template <typename Answer>
    std::unique_ptr<KeychainCall> answer(KeychainReply<Answer> reply, Answer value)
    {
        auto pending = std::make_shared<Pending>();
        pending->deliver = [done = std::move(reply.done), value = std::move(value)] { done(value); };
        const bool askForUnlock = std::exchange(m_askForUnlock, false);
        if (askForUnlock && reply.waitingForUnlock) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak = std::weak_ptr(pending), waiting = std::move(reply.waitingForUnlock)] {
                    if (const std::shared_ptr<Pending> alive = weak.lock(); alive && !alive->over)
                        waiting();
                },
                Qt::QueuedConnection);
        }
        if (m_holding || askForUnlock)
            m_held.append(pending);
        else
            post(pending);
        return std::make_unique<FakeCall>(pending, m_cancelled);
    }

    static void post(const std::shared_ptr<Pending> &pending)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending] {
                if (std::exchange(pending->over, true))
                    return;
                // Moved out first: the answer may destroy the call's handle.
                const std::function<void()> deliver = std::move(pending->deliver);
                deliver();
            },
            Qt::QueuedConnection);
    }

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
    bool m_holding = false;
    bool m_askForUnlock = false;
    std::optional<Item> m_item;
    QList<Call> m_calls;
    QList<std::shared_ptr<Pending>> m_held;
    int m_cancelled = 0;
};

} // namespace tarnwick::testing
