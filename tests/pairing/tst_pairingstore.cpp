// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSecureStore.h"
#include "PairingStoreNow.h"

#include "Tarnwick/pairing/PairingStore.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using tarnwick::testing::FakeSecureStore;
using tarnwick::testing::PairingStoreNow;
using Call = FakeSecureStore::Call;

Q_DECLARE_METATYPE(tarnwick::KeychainStatus)

namespace {

const QString account = PairingStore::hostCodeAccount;

FakeSecureStore makeStore()
{
    return FakeSecureStore(PairingStore::baseQuery(account));
}

} // namespace

class PairingStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseQueryNamesExactlyTheItem()
    {
        const KeychainQuery query = PairingStore::baseQuery(u"host-code"_s);
        QCOMPARE(query.itemClass, KeychainItemClass::genericPassword);
        QCOMPARE(query.service, u"org.tarnwick.Tarnwick.pairing"_s);
        QCOMPARE(query.account, u"host-code"_s);
    }

    void loadBeforeSaveIsNone()
    {
        FakeSecureStore store = makeStore();
        const auto loaded = PairingStoreNow::load<QString>(store, account);
        QVERIFY(loaded.ok());
        QVERIFY(!loaded.value().has_value());
    }

    void firstSaveAddsTheJsonStringWithItsAccessibility()
    {
        FakeSecureStore store = makeStore();
        QVERIFY(!PairingStoreNow::save(store, u"ABCD-EFGH-JKLM"_s, account));

        QCOMPARE(store.calls(), (QList<Call>{Call::update, Call::add}));
        QVERIFY(store.item());
        QCOMPARE(store.item()->data, QByteArray("\"ABCD-EFGH-JKLM\""));
        QCOMPARE(store.item()->data.size(), 16);
        QCOMPARE(store.item()->accessibility, KeychainAccessibility::whenUnlockedThisDeviceOnly);

        const auto loaded = PairingStoreNow::load<QString>(store, account);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), std::optional(u"ABCD-EFGH-JKLM"_s));
    }

    void secondSaveOnlyUpdatesTheData()
    {
        FakeSecureStore store = makeStore();
        QVERIFY(!PairingStoreNow::save(store, u"ABCD-EFGH-JKLM"_s, account));
        QVERIFY(!PairingStoreNow::save(store, u"NPQR-STUV-WXYZ"_s, account));

        QCOMPARE(store.calls(), (QList<Call>{Call::update, Call::add, Call::update}));
        QCOMPARE(store.item()->data, QByteArray("\"NPQR-STUV-WXYZ\""));
    }

    void failedUpdateAddsNothing()
    {
        FakeSecureStore store = makeStore();
        store.failNext(Call::update, keychainStatus::authFailed);
        const auto failure = PairingStoreNow::save(store, u"ABCD-EFGH-JKLM"_s, account);

        QVERIFY(failure);
        QCOMPARE(std::get<StoreError>(*failure).status, keychainStatus::authFailed);
        QCOMPARE(store.calls(), QList<Call>{Call::update});
        QVERIFY(!store.item());
    }

    void failedAddCarriesItsStatus()
    {
        FakeSecureStore store = makeStore();
        store.failNext(Call::add, keychainStatus::interactionNotAllowed);
        const auto failure = PairingStoreNow::save(store, u"ABCD-EFGH-JKLM"_s, account);

        QVERIFY(failure);
        QCOMPARE(std::get<StoreError>(*failure).status, keychainStatus::interactionNotAllowed);
    }

    void textWithoutJsonFormWritesNothing()
    {
        FakeSecureStore store = makeStore();
        const QString loneSurrogate(QChar(0xD800));
        const auto failure = PairingStoreNow::save(store, loneSurrogate, account);

        QVERIFY(failure);
        QVERIFY(std::holds_alternative<PairingEncodingError>(*failure));
        QVERIFY(store.calls().isEmpty());
    }

    void answersComeFromTheMainLoopAndNotAfterCancelling()
    {
        FakeSecureStore store = makeStore();
        store.holdAnswers();
        int answers = 0;
        auto save = PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account,
                                       {.done = [&answers](const PairingStore::SaveAnswer &) { ++answers; }});
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);

        // Cancelled while its update waits: the add that would follow is never asked for.
        save.reset();
        store.answerHeld();
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
        QCOMPARE(store.calls(), QList<Call>{Call::update});
        QCOMPARE(store.cancelledCount(), 1);

        // Even a value that never reaches the store answers later, not inside the call.
        const auto refused = PairingStore::save(store, QString(QChar(0xD800)), account,
                                                {.done = [&answers](const PairingStore::SaveAnswer &) { ++answers; }});
        QCOMPARE(answers, 0);
        QTRY_COMPARE(answers, 1);
    }

    void loadDecodesOnlyAJsonString_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::newRow("display form") << QByteArray("\"ABCD-EFGH-JKLM\"") << std::optional(u"ABCD-EFGH-JKLM"_s);
        QTest::newRow("white space around the literal") << QByteArray(" \"ABCD\"\n") << std::optional(u"ABCD"_s);
        QTest::newRow("escapes are read") << QByteArray(R"("Zo\u00eb\t\/")") << std::optional(u"Zoë\t/"_s);
        QTest::newRow("JSON number") << QByteArray("42") << std::optional<QString>();
        QTest::newRow("bare text") << QByteArray("ABCD-EFGH-JKLM") << std::optional<QString>();
        QTest::newRow("object holding the code") << QByteArray(R"({"code":"ABCD"})") << std::optional<QString>();
        QTest::newRow("two strings") << QByteArray(R"("A","B")") << std::optional<QString>();
        QTest::newRow("brackets closed inside the data") << QByteArray(R"("A"],["B")") << std::optional<QString>();
        QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\"") << std::optional<QString>();
        QTest::newRow("empty data") << QByteArray() << std::optional<QString>();
    }

    void loadDecodesOnlyAJsonString()
    {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QString>, expected);

        FakeSecureStore store = makeStore();
        store.putItem(stored);
        const auto loaded = PairingStoreNow::load<QString>(store, account);
        if (expected) {
            QVERIFY(loaded.ok());
            QCOMPARE(loaded.value(), expected);
        } else {
            QVERIFY(!loaded.ok());
            QVERIFY(std::holds_alternative<PairingDecodingError>(loaded.failure()));
            QCOMPARE(describe(loaded.failure()),
                     u"The saved pairing couldn’t be read because it isn’t in the expected format."_s);
        }
    }

    void loadFailuresCarryTheStatus()
    {
        FakeSecureStore store = makeStore();
        store.failNext(Call::copyMatching, keychainStatus::notAvailable);
        const auto unavailable = PairingStoreNow::load<QString>(store, account);
        QVERIFY(!unavailable.ok());
        QCOMPARE(std::get<StoreError>(unavailable.failure()).status, keychainStatus::notAvailable);

        // Success without any data is no value either.
        store.putItem(QByteArray("\"ABCD-EFGH-JKLM\""));
        store.answerSuccessWithoutDataNext();
        const auto empty = PairingStoreNow::load<QString>(store, account);
        QVERIFY(!empty.ok());
        QCOMPARE(std::get<StoreError>(empty.failure()).status, keychainStatus::success);
    }

    void removalCountsAMissingItemAsRemoved_data()
    {
        QTest::addColumn<KeychainStatus>("status");
        QTest::addColumn<bool>("removed");

        QTest::newRow("success") << keychainStatus::success << true;
        QTest::newRow("item not found") << keychainStatus::itemNotFound << true;
        QTest::newRow("refused") << keychainStatus::authFailed << false;
        QTest::newRow("locked") << keychainStatus::interactionNotAllowed << false;
    }

    void removalCountsAMissingItemAsRemoved()
    {
        QFETCH(KeychainStatus, status);
        QFETCH(bool, removed);

        FakeSecureStore store = makeStore();
        store.failNext(Call::remove, status);
        const std::optional<StoreError> failure = PairingStoreNow::remove(store, account);
        QCOMPARE(!failure.has_value(), removed);
        if (failure)
            QCOMPARE(failure->status, status);
    }

    void removalDeletesTheItem()
    {
        FakeSecureStore store = makeStore();
        store.putItem(QByteArray("\"ABCD-EFGH-JKLM\""));
        QVERIFY(!PairingStoreNow::remove(store, account));
        QVERIFY(!store.item());
        QVERIFY(!PairingStoreNow::remove(store, account));
    }

    void descriptionNamesTheStatus_data()
    {
        QTest::addColumn<KeychainStatus>("status");
        QTest::addColumn<QString>("description");

        QTest::newRow("no keyring") << keychainStatus::notAvailable
                                    << u"Couldn’t access saved pairing: No keyring is running in this session."_s;
        QTest::newRow("refused") << keychainStatus::authFailed
                                 << u"Couldn’t access saved pairing: The keyring refused access."_s;
        QTest::newRow("prompt dismissed")
            << keychainStatus::userCanceled
            << u"Couldn’t access saved pairing: The keyring stayed locked because its prompt was dismissed."_s;
        QTest::newRow("five digits without a message")
            << KeychainStatus{-34018} << u"Couldn’t access saved pairing: -34018"_s;
        QTest::newRow("positive without a message") << KeychainStatus{7} << u"Couldn’t access saved pairing: 7"_s;
        QTest::newRow("lowest status") << KeychainStatus{std::numeric_limits<qint32>::min()}
                                       << u"Couldn’t access saved pairing: -2147483648"_s;
    }

    void descriptionNamesTheStatus()
    {
        QFETCH(KeychainStatus, status);
        QFETCH(QString, description);
        QCOMPARE(StoreError{status}.description(), description);
    }
};

QTEST_GUILESS_MAIN(PairingStoreTest)
#include "tst_pairingstore.moc"
