#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "tests/platform/AvahiBrowseTool.h"
#include "tests/platform/AvahiDaemon.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

// The daemon missing at first, then started, stopped and started again, on a bus that stays.
class TestAvahiDaemonLifetime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advertisementFollowsTheDaemon();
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

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiDaemonLifetime)
#include "tst_avahidaemonlifetime.moc"
