// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SecretTool.h"

#include "Tarnwick/pairing/PairingStore.h"
#include "Tarnwick/platform/linux/SecretServiceStore.h"
#include "tests/support/KeychainCallRunner.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using tarnwick::testing::KeychainOutcome;
using tarnwick::testing::runKeychainCall;
using tarnwick::testing::runSecretTool;

namespace {

const QString account = PairingStore::hostCodeAccount;

QStringList itemAttributes()
{
    return {u"service"_s, PairingStore::serviceName(), u"account"_s, account};
}

// Items whose service and account are ours, whoever stored them, locked ones too: each is listed
// under its path in brackets.
int storedItemCount()
{
    const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
    return int(listing.count("\n[/") + (listing.startsWith("[/") ? 1 : 0));
}

bool storeWithSecretTool(const QByteArray &data)
{
    return runSecretTool(QStringList{u"store"_s, u"--label=stored by hand"_s} + itemAttributes(), data).exitCode == 0;
}

using LoadAnswer = Result<std::optional<QString>, PairingLoadFailure>;

KeychainOutcome<LoadAnswer> load(SecureStore &store)
{
    return runKeychainCall<LoadAnswer>(
        [&](KeychainReply<LoadAnswer> reply) { return PairingStore::load<QString>(store, account, std::move(reply)); });
}

// Empty when the save succeeded, else what went wrong.
QString save(SecureStore &store, const QString &code)
{
    const auto outcome = runKeychainCall<PairingStore::SaveAnswer>([&](KeychainReply<PairingStore::SaveAnswer> reply) {
        return PairingStore::save(store, code, account, std::move(reply));
    });
    if (!outcome.answer)
        return u"no answer"_s;
    return *outcome.answer ? describe(**outcome.answer) : QString();
}

// Empty when the removal succeeded, else what went wrong.
QString removePairing(SecureStore &store)
{
    const auto outcome =
        runKeychainCall<PairingStore::RemoveAnswer>([&](KeychainReply<PairingStore::RemoveAnswer> reply) {
            return PairingStore::remove(store, account, std::move(reply));
        });
    if (!outcome.answer)
        return u"no answer"_s;
    return *outcome.answer ? (*outcome.answer)->description() : QString();
}

// The store's own calls, each brought down to its status.
KeychainOutcome<KeychainStatus> copyMatchingStatus(SecureStore &store)
{
    const auto lookup = runKeychainCall<KeychainLookup>([&](KeychainReply<KeychainLookup> reply) {
        return store.copyMatching(PairingStore::baseQuery(account), std::move(reply));
    });
    return {lookup.answer ? std::optional(lookup.answer->status) : std::nullopt, lookup.unlockWaits};
}

KeychainOutcome<KeychainStatus> updateStatus(SecureStore &store)
{
    return runKeychainCall<KeychainStatus>([&](KeychainReply<KeychainStatus> reply) {
        return store.update(PairingStore::baseQuery(account), "\"ABCD-EFGH-JKLM\"", std::move(reply));
    });
}

KeychainOutcome<KeychainStatus> addStatus(SecureStore &store)
{
    return runKeychainCall<KeychainStatus>([&](KeychainReply<KeychainStatus> reply) {
        return store.add(PairingStore::baseQuery(account), "\"ABCD-EFGH-JKLM\"",
                         KeychainAccessibility::whenUnlockedThisDeviceOnly, std::move(reply));
    });
}

KeychainOutcome<KeychainStatus> removeStatus(SecureStore &store)
{
    return runKeychainCall<KeychainStatus>([&](KeychainReply<KeychainStatus> reply) {
        return store.remove(PairingStore::baseQuery(account), std::move(reply));
    });
}

// The test's keyring daemon, held stopped as a daemon that hangs would be, until resumed. The
// wrapper names it in TARNWICK_TEST_KEYRING_PID.
class StoppedKeyring final {
public:
    StoppedKeyring() : m_pid(qEnvironmentVariableIntValue("TARNWICK_TEST_KEYRING_PID"))
    {
        m_stopped = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
    }
    StoppedKeyring(const StoppedKeyring &) = delete;
    StoppedKeyring &operator=(const StoppedKeyring &) = delete;
    ~StoppedKeyring() { resume(); }

    // Stopped by now, not merely sent the signal: nothing asked later can be answered.
    [[nodiscard]] bool stopped() const
    {
        QFile stat(u"/proc/%1/stat"_s.arg(m_pid));
        if (!m_stopped || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The state follows the command name, which is in parentheses.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    }

    void resume()
    {
        if (m_stopped)
            ::kill(m_pid, SIGCONT);
        m_stopped = false;
    }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

// Counts the turns of the event loop, one every 10 ms.
class LoopTicks final {
public:
    LoopTicks()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_count; });
        m_timer.start(10);
    }
    [[nodiscard]] int count() const { return m_count; }

private:
    QTimer m_timer;
    int m_count = 0;
};

} // namespace

// Runs on a private session bus with an unlocked keyring that the test command starts for it.
class SecretServiceStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        SecretServiceStore store;
        QCOMPARE(removePairing(store), QString());
        QCOMPARE(storedItemCount(), 0);
    }

    void loadBeforeSaveIsNone()
    {
        SecretServiceStore store;
        const auto loaded = load(store);
        QVERIFY(loaded.answer);
        QVERIFY(loaded.answer->ok());
        QVERIFY(!loaded.answer->value());
        QCOMPARE(loaded.unlockWaits, 0);
    }

    void savingTwiceLeavesOneItemWithTheSecondCode()
    {
        SecretServiceStore store;
        QCOMPARE(save(store, u"ABCD-EFGH-JKLM"_s), QString());
        QCOMPARE(save(store, u"NPQR-STUV-WXYZ"_s), QString());

        QCOMPARE(storedItemCount(), 1);
        const auto lookup = runSecretTool(QStringList{u"lookup"_s} + itemAttributes());
        QCOMPARE(lookup.exitCode, 0);
        QCOMPARE(lookup.output, QByteArray("\"NPQR-STUV-WXYZ\""));

        const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
        QVERIFY2(listing.contains("label = Tarnwick pairing code"), listing.constData());

        const auto loaded = load(store);
        QVERIFY(loaded.answer);
        QVERIFY(loaded.answer->ok());
        QCOMPARE(loaded.answer->value(), std::optional(u"NPQR-STUV-WXYZ"_s));
        QCOMPARE(loaded.unlockWaits, 0);
    }

    void codeStoredByAnotherProgramIsUsedAndUpdated()
    {
        QVERIFY(storeWithSecretTool("\"2345-6789-ABCD\""));
        SecretServiceStore store;

        const auto loaded = load(store);
        QVERIFY(loaded.answer);
        QVERIFY(loaded.answer->ok());
        QCOMPARE(loaded.answer->value(), std::optional(u"2345-6789-ABCD"_s));

        QCOMPARE(save(store, u"EFGH-JKLM-NPQR"_s), QString());
        QCOMPARE(storedItemCount(), 1);
        QCOMPARE(runSecretTool(QStringList{u"lookup"_s} + itemAttributes()).output, QByteArray("\"EFGH-JKLM-NPQR\""));
        // Updated in place: only the data changed, the other program's label stayed.
        const QByteArray listing = runSecretTool(QStringList{u"search"_s, u"--all"_s} + itemAttributes()).output;
        QVERIFY2(listing.contains("label = stored by hand"), listing.constData());
    }

    void updateNeedsAnExistingItem()
    {
        SecretServiceStore store;
        QCOMPARE(updateStatus(store).answer, std::optional(keychainStatus::itemNotFound));
        QCOMPARE(storedItemCount(), 0);
        QCOMPARE(copyMatchingStatus(store).answer, std::optional(keychainStatus::itemNotFound));
    }

    void storedNumberFailsToDecode()
    {
        QVERIFY(storeWithSecretTool("42"));
        SecretServiceStore store;
        const auto loaded = load(store);
        QVERIFY(loaded.answer);
        QVERIFY(!loaded.answer->ok());
        QVERIFY(std::holds_alternative<PairingDecodingError>(loaded.answer->failure()));
    }

    void otherAccountsAreLeftAlone()
    {
        QVERIFY(runSecretTool({u"store"_s, u"--label=other"_s, u"service"_s, PairingStore::serviceName(), u"account"_s,
                               u"other-account"_s},
                              "\"KEEP\"")
                    .exitCode == 0);
        SecretServiceStore store;
        QCOMPARE(save(store, u"ABCD-EFGH-JKLM"_s), QString());
        QCOMPARE(removePairing(store), QString());

        const auto other =
            runSecretTool({u"lookup"_s, u"service"_s, PairingStore::serviceName(), u"account"_s, u"other-account"_s});
        QCOMPARE(other.output, QByteArray("\"KEEP\""));
    }

    void removalDeletesAndToleratesAbsence()
    {
        SecretServiceStore store;
        QCOMPARE(save(store, u"ABCD-EFGH-JKLM"_s), QString());
        QCOMPARE(removeStatus(store).answer, std::optional(keychainStatus::success));
        QCOMPARE(storedItemCount(), 0);
        QCOMPARE(removeStatus(store).answer, std::optional(keychainStatus::itemNotFound));
        QCOMPARE(removePairing(store), QString());
    }

    void answerMayEndItsCallAndItsStore()
    {
        auto store = std::make_unique<SecretServiceStore>();
        std::unique_ptr<KeychainCall> call;
        std::optional<KeychainStatus> answered;
        call = store->copyMatching(PairingStore::baseQuery(account), {.done = [&](const KeychainLookup &lookup) {
                                       answered = lookup.status;
                                       call.reset();
                                       store.reset();
                                   }});
        QTRY_VERIFY(answered);
        QCOMPARE(*answered, keychainStatus::itemNotFound);
        QVERIFY(!store);
    }

    void keyringThatHangsHoldsUpNothingAndEndsWithItsCall()
    {
        SecretServiceStore store;
        StoppedKeyring keyring;
        QTRY_VERIFY(keyring.stopped());

        bool answered = false;
        std::unique_ptr<KeychainCall> call = store.copyMatching(
            PairingStore::baseQuery(account),
            {.waitingForUnlock = [&] { answered = true; }, .done = [&](const KeychainLookup &) { answered = true; }});
        const LoopTicks ticks;
        QTRY_VERIFY(ticks.count() >= 20);
        QVERIFY(!answered);

        call.reset();
        keyring.resume();
        // The keyring answers in order: by the time a later call has its answer, the cancelled one
        // would have had one too.
        QCOMPARE(copyMatchingStatus(store).answer, std::optional(keychainStatus::itemNotFound));
        QVERIFY(!answered);
    }

    void storeGoneWithACallOutstandingCancelsIt()
    {
        auto store = std::make_unique<SecretServiceStore>();
        StoppedKeyring keyring;
        QTRY_VERIFY(keyring.stopped());

        bool answered = false;
        std::unique_ptr<KeychainCall> call = store->add(
            PairingStore::baseQuery(account), "\"ABCD-EFGH-JKLM\"", KeychainAccessibility::whenUnlockedThisDeviceOnly,
            {.waitingForUnlock = [&] { answered = true; }, .done = [&](KeychainStatus) { answered = true; }});
        const LoopTicks ticks;
        QTRY_VERIFY(ticks.count() >= 5);
        store.reset();
        QTRY_VERIFY(ticks.count() >= 10);
        // The handle outlives its store.
        call.reset();
        keyring.resume();

        SecretServiceStore later;
        QCOMPARE(copyMatchingStatus(later).answer, std::optional(keychainStatus::itemNotFound));
        QVERIFY(!answered);
        QCOMPARE(storedItemCount(), 0);
    }

    // Last: nothing here can unlock the collection again, since no prompt can be answered.
    void lockedCollectionSaysItWaitsThenAnswersLocked()
    {
        SecretServiceStore store;
        QCOMPARE(save(store, u"ABCD-EFGH-JKLM"_s), QString());
        QProcess lock;
        lock.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.secrets"_s,
                                    u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service.Lock"_s,
                                    u"array:objpath:/org/freedesktop/secrets/aliases/default"_s});
        QVERIFY(lock.waitForFinished());
        QCOMPARE(lock.exitCode(), 0);

        const auto loaded = load(store);
        QVERIFY(loaded.answer);
        QCOMPARE(loaded.unlockWaits, 1);
        QVERIFY(!loaded.answer->ok());
        QCOMPARE(describe(loaded.answer->failure()), u"Couldn’t access saved pairing: The keyring is locked."_s);

        const std::pair<const char *, std::function<KeychainOutcome<KeychainStatus>(SecureStore &)>> calls[] = {
            {"copyMatching", copyMatchingStatus},
            {"update", updateStatus},
            {"add", addStatus},
            {"remove", removeStatus},
        };
        for (const auto &[name, call] : calls) {
            const KeychainOutcome<KeychainStatus> outcome = call(store);
            QVERIFY2(outcome.answer, name);
            QVERIFY2(outcome.unlockWaits == 1, name);
            QVERIFY2(*outcome.answer == keychainStatus::interactionNotAllowed, name);
        }
        QCOMPARE(storedItemCount(), 1);

        // Cancelled while it waits for the unlock: no answer comes, and the store answers on.
        std::unique_ptr<KeychainCall> abandoned;
        bool told = false;
        bool answered = false;
        abandoned = store.copyMatching(PairingStore::baseQuery(account),
                                       {.waitingForUnlock =
                                            [&] {
                                                told = true;
                                                abandoned.reset();
                                            },
                                        .done = [&](const KeychainLookup &) { answered = true; }});
        QTRY_VERIFY(told);
        QCOMPARE(copyMatchingStatus(store).answer, std::optional(keychainStatus::interactionNotAllowed));
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(SecretServiceStoreTest)
#include "tst_secretservicestore.moc"
