#include "SecretTool.h"

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using tarnwick::testing::runSecretTool;

namespace {

const QString account = PairingStore::hostCodeAccount;

QStringList itemAttributes()
{
    return {u"service"_s, PairingStore::serviceName(), u"account"_s, account};
}

// Items whose service and account are ours, whoever stored them.
int storedItemCount()
{
    const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
    return int(listing.count("\nsecret = ") + (listing.startsWith("secret = ") ? 1 : 0));
}

bool storeWithSecretTool(const QByteArray &data)
{
    return runSecretTool(QStringList{u"store"_s, u"--label=stored by hand"_s} + itemAttributes(), data).exitCode == 0;
}

} // namespace

// Runs on a private session bus with an unlocked keyring that the test command starts for it.
class SecretServiceStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        SecretServiceStore store;
        QVERIFY(!PairingStore::remove(store, account));
        QCOMPARE(storedItemCount(), 0);
    }

    void loadBeforeSaveIsNone()
    {
        SecretServiceStore store;
        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(loaded.ok());
        QVERIFY(!loaded.value());
    }

    void savingTwiceLeavesOneItemWithTheSecondCode()
    {
        SecretServiceStore store;
        QVERIFY(!PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account));
        QVERIFY(!PairingStore::save(store, u"NPQR-STUV-WXYZ"_s, account));

        QCOMPARE(storedItemCount(), 1);
        const auto lookup = runSecretTool(QStringList{u"lookup"_s} + itemAttributes());
        QCOMPARE(lookup.exitCode, 0);
        QCOMPARE(lookup.output, QByteArray("\"NPQR-STUV-WXYZ\""));

        const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
        QVERIFY2(listing.contains("label = Tarnwick pairing code"), listing.constData());

        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), std::optional(u"NPQR-STUV-WXYZ"_s));
    }

    void codeStoredByAnotherProgramIsUsedAndUpdated()
    {
        QVERIFY(storeWithSecretTool("\"2345-6789-ABCD\""));
        SecretServiceStore store;

        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), std::optional(u"2345-6789-ABCD"_s));

        QVERIFY(!PairingStore::save(store, u"EFGH-JKLM-NPQR"_s, account));
        QCOMPARE(storedItemCount(), 1);
        QCOMPARE(runSecretTool(QStringList{u"lookup"_s} + itemAttributes()).output, QByteArray("\"EFGH-JKLM-NPQR\""));
        // Updated in place: only the data changed, the other program's label stayed.
        const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
        QVERIFY2(listing.contains("label = stored by hand"), listing.constData());
    }

    void updateNeedsAnExistingItem()
    {
        SecretServiceStore store;
        const KeychainQuery query = PairingStore::baseQuery(account);
        QCOMPARE(store.update(query, "\"ABCD-EFGH-JKLM\""), keychainStatus::itemNotFound);
        QCOMPARE(storedItemCount(), 0);
        QCOMPARE(store.copyMatching(query).status, keychainStatus::itemNotFound);
    }

    void storedNumberFailsToDecode()
    {
        QVERIFY(storeWithSecretTool("42"));
        SecretServiceStore store;
        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(!loaded.ok());
        QVERIFY(std::holds_alternative<PairingDecodingError>(loaded.failure()));
    }

    void otherAccountsAreLeftAlone()
    {
        QVERIFY(runSecretTool({u"store"_s, u"--label=other"_s, u"service"_s, PairingStore::serviceName(), u"account"_s,
                               u"other-account"_s},
                              "\"KEEP\"")
                    .exitCode == 0);
        SecretServiceStore store;
        QVERIFY(!PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account));
        QVERIFY(!PairingStore::remove(store, account));

        const auto other =
            runSecretTool({u"lookup"_s, u"service"_s, PairingStore::serviceName(), u"account"_s, u"other-account"_s});
        QCOMPARE(other.output, QByteArray("\"KEEP\""));
    }

    void removalDeletesAndToleratesAbsence()
    {
        SecretServiceStore store;
        QVERIFY(!PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account));
        QCOMPARE(store.remove(PairingStore::baseQuery(account)), keychainStatus::success);
        QCOMPARE(storedItemCount(), 0);
        QCOMPARE(store.remove(PairingStore::baseQuery(account)), keychainStatus::itemNotFound);
        QVERIFY(!PairingStore::remove(store, account));
    }

    // Last: nothing here can unlock the collection again without a prompt.
    void lockedCollectionFailsWithoutPrompting()
    {
        SecretServiceStore store;
        QVERIFY(!PairingStore::save(store, u"ABCD-EFGH-JKLM"_s, account));
        QProcess lock;
        lock.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.secrets"_s,
                                    u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service.Lock"_s,
                                    u"array:objpath:/org/freedesktop/secrets/aliases/default"_s});
        QVERIFY(lock.waitForFinished());
        QCOMPARE(lock.exitCode(), 0);

        const auto loaded = PairingStore::load<QString>(store, account);
        QVERIFY(!loaded.ok());
        QCOMPARE(std::get<StoreError>(loaded.failure()).status, keychainStatus::interactionNotAllowed);
        QCOMPARE(describe(loaded.failure()), u"Couldn’t access saved pairing: The keyring is locked."_s);

        const auto saved = PairingStore::save(store, u"NPQR-STUV-WXYZ"_s, account);
        QVERIFY(saved);
        QCOMPARE(std::get<StoreError>(*saved).status, keychainStatus::interactionNotAllowed);
    }
};

QTEST_GUILESS_MAIN(SecretServiceStoreTest)
#include "tst_secretservicestore.moc"
