// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "tests/platform/AvahiBrowseTool.h"
#include "tests/platform/AvahiDaemon.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace tarnwick {

// The daemon missing at first, then started, stopped and started again, or not answering for a
// while, on a bus that stays.
class TestAvahiDaemonLifetime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advertisementFollowsTheDaemon();
    void daemonThatDoesNotAnswerHoldsUpOnlyTheAdvertisement();
};

void TestAvahiDaemonLifetime::advertisementFollowsTheDaemon()
{
    AvahiServiceAdvertiser advertiser;
    QStringList registered;
    QStringList failures;
    advertiser.setRegisteredHandler([&](const QString &name) { registered.append(name); });
    advertiser.setFailedHandler([&](const QString &description) { failures.append(description); });
    const AdvertisedService desk{u"Patient Desk"_s, u"_pellomark._tcp"_s, 47700, {{u"id"_s, u"A1"_s}}};

    advertiser.advertise(desk);
    QTRY_COMPARE(failures, QStringList{u"Daemon not running"_s});
    QCOMPARE(registered, QStringList{});

    AvahiDaemon daemon;
    daemon.start();
    QTRY_COMPARE_WITH_TIMEOUT(registered, QStringList{u"Patient Desk"_s}, 10'000);

    daemon.stop();
    QTRY_COMPARE(failures.size(), 2);
    QCOMPARE(failures.last(), u"Daemon not running"_s);

    AvahiDaemon restarted;
    restarted.start();
    QTRY_COMPARE_WITH_TIMEOUT(registered, (QStringList{u"Patient Desk"_s, u"Patient Desk"_s}), 10'000);
    const QList<BrowsedService> services = browseWithAvahiTool(u"_pellomark._tcp"_s);
    QVERIFY(std::any_of(services.begin(), services.end(),
                        [](const BrowsedService &s) { return s.name == "Patient Desk"_L1 && s.port == 47700; }));
}

void TestAvahiDaemonLifetime::daemonThatDoesNotAnswerHoldsUpOnlyTheAdvertisement()
{
    AvahiDaemon daemon;
    daemon.start();
    AvahiServiceAdvertiser running;
    QStringList runningRegistered;
    running.setRegisteredHandler([&](const QString &name) { runningRegistered.append(name); });
    running.advertise({u"Running Desk"_s, u"_pellomark._tcp"_s, 47710, {{u"id"_s, u"C3"_s}}});
    QTRY_COMPARE_WITH_TIMEOUT(runningRegistered, QStringList{u"Running Desk"_s}, 10'000);

    daemon.signal(SIGSTOP);
    AvahiServiceAdvertiser advertiser;
    QStringList registered;
    QStringList failures;
    advertiser.setRegisteredHandler([&](const QString &name) { registered.append(name); });
    advertiser.setFailedHandler([&](const QString &description) { failures.append(description); });
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);
    // A call that waited for the daemon would end only in the bus's timeout, as a failure.
    advertiser.advertise({u"Patient Desk"_s, u"_pellomark._tcp"_s, 47711, {{u"id"_s, u"D4"_s}}});
    QTRY_VERIFY(ticks >= 50);
    QCOMPARE(registered, QStringList{});
    QCOMPARE(failures, QStringList{});

    daemon.signal(SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(registered, QStringList{u"Patient Desk"_s}, 10'000);
    QCOMPARE(failures, QStringList{});
    const QList<BrowsedService> services = browseWithAvahiTool(u"_pellomark._tcp"_s);
    QVERIFY(std::any_of(services.begin(), services.end(),
                        [](const BrowsedService &s) { return s.name == "Patient Desk"_L1 && s.port == 47711; }));
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiDaemonLifetime)
#include "tst_avahidaemonlifetime.moc"
