#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// Runs where the session has no Secret Service: either nothing provides it on the bus, or there is
// no session bus at all. Every call fails with its status and nothing is kept anywhere else.
class SecretServiceMissingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyCallReportsNoKeyring()
    {
        SecretServiceStore store;
        const QString account = PairingStore::hostCodeAccount;

        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(!loaded.ok());
        QCOMPARE(std::get<StoreError>(loaded.failure()).status, keychainStatus::notAvailable);
        QCOMPARE(describe(loaded.failure()),
                 u"Couldn’t access saved pairing: No keyring is running in this session."_s);

        const auto saved = PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account);
        QVERIFY(saved);
        QCOMPARE(std::get<StoreError>(*saved).status, keychainStatus::notAvailable);

        const auto removed = PairingStore::remove(store, account);
        QVERIFY(removed);
        QCOMPARE(removed->status, keychainStatus::notAvailable);
    }
};

QTEST_GUILESS_MAIN(SecretServiceMissingTest)
#include "tst_secretservicemissing.moc"
