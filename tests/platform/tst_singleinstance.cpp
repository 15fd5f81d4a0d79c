#include "Tarnwick/platform/linux/QuitSignals.h"
#include "Tarnwick/platform/linux/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace tarnwick;
using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondLaunchAsksTheFirstForItsWindow_data();
    void aSecondLaunchAsksTheFirstForItsWindow();
    void activationTokenFromEnvironment_data();
    void activationTokenFromEnvironment();
    void aSocketLeftBehindIsTakenOver();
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

void TestSingleInstance::aSocketLeftBehindIsTakenOver()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    {
        // A listening socket file whose owner is gone, as after a crash.
        QLocalServer crashed;
        crashed.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(crashed.listen(path));
        crashed.close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly)); // the path exists but nobody answers
    }
    SingleInstance instance(path);
    QCOMPARE(instance.claim(), SingleInstance::Claim::claimed);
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
