// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/QuitSignals.h"
#include "Tarnwick/platform/linux/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The lock as another launch holds it: a lock on an open file of its own conflicts with ours even
// within one process.
class HeldLock {
public:
    explicit HeldLock(const QString &socketPath)
        : m_file(::open(QFile::encodeName(socketPath + u".lock"_s).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        QVERIFY(m_file >= 0);
        QCOMPARE(::flock(m_file, LOCK_EX | LOCK_NB), 0);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    ~HeldLock() { release(); }

    void release()
    {
        if (m_file >= 0)
            ::close(std::exchange(m_file, -1));
    }

private:
    int m_file;
};

// The holder on a thread of its own: it gets its socket up only after `delay`, then reads one line.
std::unique_ptr<QThread> holderAnsweringAfter(std::chrono::milliseconds delay, const QString &path,
                                              QByteArray &received)
{
    std::unique_ptr<QThread> thread(QThread::create([delay, path, &received] {
        QThread::msleep(static_cast<unsigned long>(delay.count()));
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server.listen(path) || !server.waitForNewConnection(5000))
            return;
        QLocalSocket *socket = server.nextPendingConnection();
        while (!socket->canReadLine() && socket->waitForReadyRead(5000)) {
        }
        received = socket->readLine();
    }));
    thread->start();
    return thread;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondLaunchAsksTheFirstForItsWindow_data();
    void aSecondLaunchAsksTheFirstForItsWindow();
    void activationTokenFromEnvironment_data();
    void activationTokenFromEnvironment();
    void aHeldLockMakesAClaimHandOver();
    void aHolderThatNeverAnswersFailsTheClaim();
    void aHolderThatEndsLeavesTheClaimToTheWaitingLaunch();
    void anEndedInstanceLeavesItsPrivateLockFileAndTheClaimFree();
    void whatACrashLeftBehindIsTakenOver_data();
    void whatACrashLeftBehindIsTakenOver();
    void quitSignalsEndTheEventLoop_data();
    void quitSignalsEndTheEventLoop();
};

void TestSingleInstance::aSecondLaunchAsksTheFirstForItsWindow_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("no token") << QByteArray() << QByteArray();
    QTest::newRow("startup id reaches the first") << "launcher-17_TIME4242"_ba
                                                  << "launcher-17_TIME4242"_ba;
    QTest::newRow("a token with a line break is dropped") << "a\nreopen"_ba << QByteArray();
    QTest::newRow("a token with spaces is dropped") << "two words"_ba << QByteArray();
    QTest::newRow("an overlong token is dropped") << QByteArray(513, 'x') << QByteArray();
}

void TestSingleInstance::aSecondLaunchAsksTheFirstForItsWindow()
{
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, received);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Claim::claimed);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    SingleInstance second(path);
    QCOMPARE(second.claim(token), SingleInstance::Claim::handedToRunningInstance);
    QVERIFY(reopened.wait(5000));
    QCOMPARE(reopened.count(), 1);
    QCOMPARE(reopened.first().first().toByteArray(), received);
}

void TestSingleInstance::activationTokenFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("X11 startup id") << QByteArray() << "desk_TIME7"_ba
                                    << "desk_TIME7"_ba;
    QTest::newRow("Wayland token wins") << "wl-token"_ba
                                        << "desk_TIME7"_ba
                                        << "wl-token"_ba;
    QTest::newRow("a token with a space is none") << QByteArray() << "desk TIME7"_ba << QByteArray();
}

void TestSingleInstance::activationTokenFromEnvironment()
{
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, expected);
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_ACTIVATION_TOKEN", wayland);
    set("DESKTOP_STARTUP_ID", x11);
    QCOMPARE(SingleInstance::activationTokenFromEnvironment(), expected);
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
}

void TestSingleInstance::aHeldLockMakesAClaimHandOver()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    const HeldLock lock(path);
    QByteArray received;
    // Still getting its socket up when the launch first asks.
    const std::unique_ptr<QThread> holder = holderAnsweringAfter(200ms, path, received);

    SingleInstance launch(path);
    QCOMPARE(launch.claim("launcher_TIME5"_ba), SingleInstance::Claim::handedToRunningInstance);
    QVERIFY(holder->wait(10000));
    QCOMPARE(received, "reopen launcher_TIME5\n"_ba);
}

void TestSingleInstance::aHolderThatNeverAnswersFailsTheClaim()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    const HeldLock lock(path);
    {
        QFile socketFile(path);
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
    }

    SingleInstance launch(path, 100ms);
    QCOMPARE(launch.claim(), SingleInstance::Claim::failed);
    QVERIFY2(launch.errorString().contains(path), qPrintable(launch.errorString()));
    // The socket path is the holder's: a launch without the lock leaves it alone.
    QVERIFY(QFile::exists(path));
}

void TestSingleInstance::aHolderThatEndsLeavesTheClaimToTheWaitingLaunch()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    HeldLock lock(path);
    // Ends before it ever listens.
    const std::unique_ptr<QThread> ending(QThread::create([&lock] {
        QThread::msleep(200);
        lock.release();
    }));
    ending->start();

    SingleInstance launch(path);
    QCOMPARE(launch.claim(), SingleInstance::Claim::claimed);
    QVERIFY(ending->wait(10000));
}

void TestSingleInstance::anEndedInstanceLeavesItsPrivateLockFileAndTheClaimFree()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    {
        SingleInstance first(path);
        QCOMPARE(first.claim(), SingleInstance::Claim::claimed);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path + u".lock"_s).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }
    QVERIFY(QFile::exists(path + u".lock"_s));
    QVERIFY(!QFile::exists(path));
    SingleInstance next(path);
    QCOMPARE(next.claim(), SingleInstance::Claim::claimed);
}

void TestSingleInstance::whatACrashLeftBehindIsTakenOver_data()
{
    QTest::addColumn<bool>("socketLeft");
    QTest::addColumn<bool>("lockFileLeft");
    QTest::newRow("a socket file nobody answers on") << true << false;
    QTest::newRow("an unlocked lock file") << false << true;
    QTest::newRow("both") << true << true;
}

void TestSingleInstance::whatACrashLeftBehindIsTakenOver()
{
    QFETCH(bool, socketLeft);
    QFETCH(bool, lockFileLeft);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    if (socketLeft) {
        // A listening socket file whose owner is gone.
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(crashed.listen(path));
        crashed.close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly)); // the path exists but nobody answers
    }
    if (lockFileLeft)
        HeldLock(path).release();

    SingleInstance instance(path);
    QCOMPARE(instance.claim(), SingleInstance::Claim::claimed);
    QSignalSpy reopened(&instance, &SingleInstance::reopenRequested);
    SingleInstance second(path);
    QCOMPARE(second.claim(), SingleInstance::Claim::handedToRunningInstance);
    QVERIFY(reopened.wait(5000));
}

void TestSingleInstance::quitSignalsEndTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestSingleInstance::quitSignalsEndTheEventLoop()
{
    QFETCH(int, signal);
    const QuitSignals quitSignals;
    QTimer::singleShot(0, [signal] { std::raise(signal); });
    bool timedOut = false;
    QTimer::singleShot(5000, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
