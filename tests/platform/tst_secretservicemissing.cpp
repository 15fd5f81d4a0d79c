// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"
#include "tests/support/KeychainCallRunner.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using tarnwick::testing::runKeychainCall;

// Runs where the session's Secret Service can't be reached: nothing provides it on the bus, there
// is no session bus at all, or the event loop does not run GLib's main context, where libsecret
// answers. Every call answers its status and nothing is kept anywhere else.
class SecretServiceMissingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCallReportsNoKeyring()
    {
        SecretServiceStore store;
        const QString account = PairingStore::hostCodeAccount;

        using LoadAnswer = Result<std::optional<QString>, PairingLoadFailure>;
        const auto loaded = runKeychainCall<LoadAnswer>([&](KeychainReply<LoadAnswer> reply) {
            return PairingStore::load<QString>(store, account, std::move(reply));
        });
        QVERIFY(loaded.answer);
        QVERIFY(!loaded.answer->ok());
        QCOMPARE(std::get<StoreError>(loaded.answer->failure()).status, keychainStatus::notAvailable);
        QCOMPARE(describe(loaded.answer->failure()),
                 u"Couldn’t access saved pairing: No keyring is running in this session."_s);

        const auto saved =
            runKeychainCall<PairingStore::SaveAnswer>([&](KeychainReply<PairingStore::SaveAnswer> reply) {
                return PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account, std::move(reply));
            });
        QVERIFY(saved.answer);
        QVERIFY(*saved.answer);
        QCOMPARE(std::get<StoreError>(**saved.answer).status, keychainStatus::notAvailable);

        // A save stops at its update; the add has its own way to the service.
        const auto added = runKeychainCall<KeychainStatus>([&](KeychainReply<KeychainStatus> reply) {
            return store.add(PairingStore::baseQuery(account), "\"ABCD-EFGH-JKLM\"",
                             KeychainAccessibility::whenUnlockedThisDeviceOnly, std::move(reply));
        });
        QCOMPARE(added.answer, std::optional(keychainStatus::notAvailable));

        const auto removed =
            runKeychainCall<PairingStore::RemoveAnswer>([&](KeychainReply<PairingStore::RemoveAnswer> reply) {
                return PairingStore::remove(store, account, std::move(reply));
            });
        QVERIFY(removed.answer);
        QVERIFY(*removed.answer);
        QCOMPARE((*removed.answer)->status, keychainStatus::notAvailable);
    }
};

QTEST_GUILESS_MAIN(SecretServiceMissingTest)
#include "tst_secretservicemissing.moc"
