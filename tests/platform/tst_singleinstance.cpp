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
    void aSecondLaunchAsksTheFirstForItsWindow();
    void aSocketLeftBehindIsTakenOver();
    void quitSignalsEndTheEventLoop_data();
    void quitSignalsEndTheEventLoop();
};

void TestSingleInstance::aSecondLaunchAsksTheFirstForItsWindow()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"instance.socket"_s);
    SingleInstance first(path);
    QCOMPARE(first.claim(), SingleInstance::Claim::claimed);
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

    SingleInstance second(path);
    QCOMPARE(second.claim(), SingleInstance::Claim::handedToRunningInstance);
    QVERIFY(reopened.wait(5000));
    QCOMPARE(reopened.count(), 1);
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
