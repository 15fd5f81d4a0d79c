// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/platform/linux/AvahiServiceBrowser.h"
#include "tests/platform/AvahiBrowseTool.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr auto serviceType = "_pellomark._tcp"_L1;

// Keeps what a browser reported.
struct Sightings {
    QList<DiscoveredService> found;
    QStringList removed;
    int allForNow = 0;
    QStringList failures;

    void watch(AvahiServiceBrowser &browser)
    {
        browser.setFoundHandler([this](const DiscoveredService &service) { found.append(service); });
        browser.setRemovedHandler([this](const QString &name) { removed.append(name); });
        browser.setAllForNowHandler([this] { ++allForNow; });
        browser.setFailedHandler([this](const QString &description) { failures.append(description); });
    }

    [[nodiscard]] std::optional<DiscoveredService> named(const QString &name) const
    {
        for (const DiscoveredService &service : found) {
            if (service.name == name)
                return service;
        }
        return std::nullopt;
    }
};

QString registeredName(AvahiServiceAdvertiser &advertiser, const AdvertisedService &service)
{
    QString name;
    advertiser.setRegisteredHandler([&](const QString &registered) { name = registered; });
    advertiser.advertise(service);
    if (!QTest::qWaitFor([&] { return !name.isEmpty(); }))
        qFatal("the advertiser never registered %s", qPrintable(service.name));
    advertiser.setRegisteredHandler({});
    return name;
}

} // namespace

class TestAvahiServiceBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsAndResolvesEveryServiceOfTheType();
    void reportsServicesThatComeAndGoLater();
};

void TestAvahiServiceBrowser::findsAndResolvesEveryServiceOfTheType()
{
    AvahiServiceAdvertiser first;
    AvahiServiceAdvertiser second;
    AvahiServiceAdvertiser otherType;
    const QList<std::pair<QString, QString>> firstTXT{{u"id"_s, u"AAAA-1"_s}, {u"note"_s, u"first"_s}};
    const QString firstName = registeredName(first, {u"Desk"_s, serviceType, 48001, firstTXT});
    const QString secondName = registeredName(second, {u"Desk"_s, serviceType, 48002, {{u"id"_s, u"BBBB-2"_s}}});
    registeredName(otherType, {u"Printer"_s, u"_ipp._tcp"_s, 48003, {}});
    QVERIFY(firstName != secondName);

    AvahiServiceBrowser browser;
    Sightings sightings;
    sightings.watch(browser);
    browser.browse(serviceType);
    QTRY_COMPARE(sightings.allForNow, 1);
    QCOMPARE(sightings.failures, QStringList{});
    // All for now comes after the resolves of everything seen until then.
    QCOMPARE(sightings.found.size(), 2);

    // The host name as a peer that is not ours sees it.
    const QList<BrowsedService> peerView = browseWithAvahiTool(serviceType);
    QVERIFY(!peerView.isEmpty());
    const QString hostName = peerView.first().host;
    const auto resolvedFirst = sightings.named(firstName);
    const auto resolvedSecond = sightings.named(secondName);
    QVERIFY(resolvedFirst && resolvedSecond);
    QCOMPARE(resolvedFirst->port, 48001);
    QCOMPARE(resolvedFirst->txtValue(u"id"_s), u"AAAA-1"_s);
    // The pairs keep their order on the wire and back.
    QCOMPARE(resolvedFirst->txtRecord, firstTXT);
    for (const BrowsedService &browsed : peerView) {
        if (browsed.name == firstName)
            QCOMPARE(browsed.txt, (QStringList{u"id=AAAA-1"_s, u"note=first"_s}));
    }
    QCOMPARE(resolvedSecond->port, 48002);
    QCOMPARE(resolvedSecond->txtValue(u"id"_s), u"BBBB-2"_s);
    QCOMPARE(resolvedSecond->txtRecord, (QList<std::pair<QString, QString>>{{u"id"_s, u"BBBB-2"_s}}));
    for (const DiscoveredService &service : {*resolvedFirst, *resolvedSecond}) {
        QCOMPARE(service.type, serviceType);
        QCOMPARE(service.domain, u"local"_s);
        QCOMPARE(service.hostName, hostName);
        QCOMPARE(service.address, QHostAddress(QHostAddress::LocalHost));
    }
    QCOMPARE(sightings.named(u"Printer"_s), std::nullopt);
    QCOMPARE(resolvedFirst->txtValue(u"missing"_s), QString());
}

void TestAvahiServiceBrowser::reportsServicesThatComeAndGoLater()
{
    AvahiServiceBrowser browser;
    Sightings sightings;
    sightings.watch(browser);
    browser.browse(serviceType);
    QTRY_COMPARE(sightings.allForNow, 1);
    // Services of the test before may linger a moment; this one is not there yet.
    QCOMPARE(sightings.named(u"Late Desk"_s), std::nullopt);

    AvahiServiceAdvertiser late;
    const QString name = registeredName(late, {u"Late Desk"_s, serviceType, 48010, {{u"id"_s, u"CCCC-3"_s}}});
    QTRY_VERIFY(sightings.named(name));
    QCOMPARE(sightings.named(name)->txtValue(u"id"_s), u"CCCC-3"_s);

    late.withdraw();
    QTRY_VERIFY(sightings.removed.contains(name));

    // Stopped: nothing more arrives, though a browser still running sees the next service.
    browser.stop();
    AvahiServiceBrowser witness;
    Sightings witnessSightings;
    witnessSightings.watch(witness);
    witness.browse(serviceType);
    AvahiServiceAdvertiser unseen;
    const QString unseenName = registeredName(unseen, {u"Unseen Desk"_s, serviceType, 48011, {}});
    QTRY_VERIFY(witnessSightings.named(unseenName));
    QCOMPARE(sightings.named(unseenName), std::nullopt);
    QCOMPARE(sightings.allForNow, 1);
    QCOMPARE(sightings.failures, QStringList{});
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiServiceBrowser)
#include "tst_avahiservicebrowser.moc"
