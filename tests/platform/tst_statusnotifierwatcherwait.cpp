// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/StatusNotifierWatcherWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString watcherName = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

// On a private session bus of its own, where the test itself plays the tray's watcher.
class TestStatusNotifierWatcherWait : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void aWatcherThatIsThereEndsTheWaitAtOnce();
    void aWatcherThatArrivesEndsTheWait();
    void withoutAWatcherTheLimitEndsIt();
};

void TestStatusNotifierWatcherWait::cleanup()
{
    QDBusConnection::sessionBus().unregisterService(watcherName);
}

void TestStatusNotifierWatcherWait::aWatcherThatIsThereEndsTheWaitAtOnce()
{
    QVERIFY(QDBusConnection::sessionBus().registerService(watcherName));
    int done = 0;
    const StatusNotifierWatcherWait wait(1h, [&] { ++done; });
    QTRY_COMPARE(done, 1);
    QTest::qWait(100); // the watch for arrivals must not call it a second time
    QCOMPARE(done, 1);
}

void TestStatusNotifierWatcherWait::aWatcherThatArrivesEndsTheWait()
{
    int done = 0;
    const StatusNotifierWatcherWait wait(1h, [&] { ++done; });
    QTest::qWait(100);
    QCOMPARE(done, 0);
    QVERIFY(QDBusConnection::sessionBus().registerService(watcherName));
    QTRY_COMPARE(done, 1);
}

void TestStatusNotifierWatcherWait::withoutAWatcherTheLimitEndsIt()
{
    int done = 0;
    const StatusNotifierWatcherWait wait(0ms, [&] { ++done; });
    QTRY_COMPARE(done, 1);
    QVERIFY(QDBusConnection::sessionBus().registerService(watcherName));
    QTest::qWait(100);
    QCOMPARE(done, 1);
}

QTEST_GUILESS_MAIN(TestStatusNotifierWatcherWait)
#include "tst_statusnotifierwatcherwait.moc"
