// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "tests/platform/AvahiBrowseTool.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr auto serviceType = "_pellomark._tcp"_L1;

AdvertisedService service(const QString &name, quint16 port)
{
    return {name, serviceType, port, {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}}};
}

// Keeps what an advertiser reported.
struct Reports {
    QStringList registered;
    QStringList failures;

    void watch(ServiceAdvertiser &advertiser)
    {
        advertiser.setRegisteredHandler([this](const QString &name) { registered.append(name); });
        advertiser.setFailedHandler([this](const QString &description) { failures.append(description); });
    }
};

// Services linger in the browse results for a second after their goodbye, and show up a moment
// after they come: ask until the answer is the expected one. The limit is time, not runs: a run
// ends within milliseconds when the daemon reuses the query it kept from an earlier browser, so
// any number of runs may all fall inside that second.
std::optional<BrowsedService> browseUntil(const std::function<bool(const QList<BrowsedService> &)> &done,
                                          const QString &name)
{
    const QDeadlineTimer deadline(30'000);
    while (!deadline.hasExpired()) {
        const QList<BrowsedService> services = browseWithAvahiTool(serviceType);
        if (done(services)) {
            for (const BrowsedService &browsed : services) {
                if (browsed.name == name)
                    return browsed;
            }
            return std::nullopt;
        }
        QTest::qWait(100);
    }
    qFatal("avahi-browse never gave the expected answer");
}

bool lists(const QList<BrowsedService> &services, const QString &name)
{
    return std::any_of(services.begin(), services.end(), [&](const BrowsedService &s) { return s.name == name; });
}

} // namespace

class TestAvahiServiceAdvertiser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advertisedServiceIsBrowsableWithItsPortAndID();
    void secondServiceWithTheSameNameGetsAndReportsAnotherName();
    void withdrawRemovesTheServiceAndSilencesTheHandlers();
    void destroyingTheAdvertiserWithdraws();
    void nameLongerThanADNSLabelIsCutAtACharacter();
};

void TestAvahiServiceAdvertiser::advertisedServiceIsBrowsableWithItsPortAndID()
{
    AvahiServiceAdvertiser advertiser;
    Reports reports;
    reports.watch(advertiser);
    const AdvertisedService desk = service(u"Desk One"_s, 47321);
    advertiser.advertise(desk);

    QTRY_COMPARE(reports.registered, QStringList{desk.name});
    QCOMPARE(reports.failures, QStringList{});
    const auto browsed = browseUntil([&](const auto &services) { return lists(services, desk.name); }, desk.name);
    QCOMPARE(browsed->port, 47321);
    QCOMPARE(browsed->txt, QStringList{"id="_L1 + desk.txtRecord.first().second});
    QCOMPARE(browsed->address, u"127.0.0.1"_s);
}

void TestAvahiServiceAdvertiser::secondServiceWithTheSameNameGetsAndReportsAnotherName()
{
    AvahiServiceAdvertiser first;
    AvahiServiceAdvertiser second;
    Reports firstReports;
    Reports secondReports;
    firstReports.watch(first);
    secondReports.watch(second);
    const AdvertisedService firstDesk = service(u"Studio"_s, 47400);
    const AdvertisedService secondDesk = service(u"Studio"_s, 47401);

    first.advertise(firstDesk);
    QTRY_COMPARE(firstReports.registered, QStringList{u"Studio"_s});
    second.advertise(secondDesk);
    QTRY_COMPARE(secondReports.registered.size(), 1);
    const QString secondName = secondReports.registered.first();
    QVERIFY2(secondName != "Studio"_L1 && secondName.startsWith("Studio"_L1), qPrintable(secondName));
    QCOMPARE(firstReports.registered, QStringList{u"Studio"_s});
    QCOMPARE(firstReports.failures + secondReports.failures, QStringList{});

    // Each name leads to its own port and identifier.
    const auto browsedSecond =
        browseUntil([&](const auto &services) { return lists(services, secondName); }, secondName);
    QCOMPARE(browsedSecond->port, 47401);
    QCOMPARE(browsedSecond->txt, QStringList{"id="_L1 + secondDesk.txtRecord.first().second});
    const auto browsedFirst =
        browseUntil([&](const auto &services) { return lists(services, u"Studio"_s); }, u"Studio"_s);
    QCOMPARE(browsedFirst->port, 47400);
}

void TestAvahiServiceAdvertiser::withdrawRemovesTheServiceAndSilencesTheHandlers()
{
    AvahiServiceAdvertiser advertiser;
    Reports reports;
    reports.watch(advertiser);
    advertiser.advertise(service(u"Going Away"_s, 47500));
    QTRY_COMPARE(reports.registered, QStringList{u"Going Away"_s});
    QVERIFY(browseUntil([](const auto &services) { return lists(services, u"Going Away"_s); }, u"Going Away"_s));

    advertiser.withdraw();
    QVERIFY(!browseUntil([](const auto &services) { return !lists(services, u"Going Away"_s); }, u"Going Away"_s));

    // Withdrawn before the daemon confirmed: the confirmation of the first must never arrive.
    advertiser.advertise(service(u"Never Confirmed"_s, 47501));
    advertiser.withdraw();
    AvahiServiceAdvertiser witness;
    Reports witnessReports;
    witnessReports.watch(witness);
    witness.advertise(service(u"Witness"_s, 47502));
    QTRY_COMPARE(witnessReports.registered, QStringList{u"Witness"_s});
    QCOMPARE(reports.registered, QStringList{u"Going Away"_s});
    QCOMPARE(reports.failures, QStringList{});
    QVERIFY(!lists(browseWithAvahiTool(serviceType), u"Never Confirmed"_s));
}

void TestAvahiServiceAdvertiser::destroyingTheAdvertiserWithdraws()
{
    auto advertiser = std::make_unique<AvahiServiceAdvertiser>();
    Reports reports;
    reports.watch(*advertiser);
    advertiser->advertise(service(u"Short Lived"_s, 47600));
    QTRY_COMPARE(reports.registered, QStringList{u"Short Lived"_s});

    // The handler may end its advertiser: the name it was told about goes with it.
    advertiser->setRegisteredHandler([&](const QString &) { advertiser.reset(); });
    advertiser->advertise(service(u"Short Lived"_s, 47601));
    QTRY_VERIFY(!advertiser);
    QVERIFY(!browseUntil([](const auto &services) { return !lists(services, u"Short Lived"_s); }, u"Short Lived"_s));
}

void TestAvahiServiceAdvertiser::nameLongerThanADNSLabelIsCutAtACharacter()
{
    // 70 bytes of two-byte characters: 63 would split the 32nd.
    const QString longName(35, u'Ü');
    AvahiServiceAdvertiser advertiser;
    Reports reports;
    reports.watch(advertiser);
    advertiser.advertise(service(longName, 47700));
    QTRY_COMPARE(reports.registered, QStringList{QString(31, u'Ü')});
    QCOMPARE(reports.failures, QStringList{});
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiServiceAdvertiser)
#include "tst_avahiserviceadvertiser.moc"
