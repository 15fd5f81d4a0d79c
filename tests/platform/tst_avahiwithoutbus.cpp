// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/platform/linux/AvahiServiceBrowser.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const AdvertisedService desk{u"Desk"_s, u"_pellomark._tcp"_s, 47800, {{u"id"_s, u"B2"_s}}};

} // namespace

// The system bus address leads nowhere, as on a machine without D-Bus.
class TestAvahiWithoutBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").contains("no-system-bus"_L1)); }
    void advertisingReportsFailureAfterTheCall();
    void failureHandlerMayDestroyTheAdvertiser();
    void withdrawDropsTheFailureStillQueued();
    void browsingReportsFailureAfterTheCall();
};

void TestAvahiWithoutBus::advertisingReportsFailureAfterTheCall()
{
    AvahiServiceAdvertiser advertiser;
    QStringList failures;
    bool registered = false;
    advertiser.setRegisteredHandler([&](const QString &) { registered = true; });
    advertiser.setFailedHandler([&](const QString &description) { failures.append(description); });

    advertiser.advertise(desk);
    QCOMPARE(failures, QStringList{});
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY2(!failures.first().isEmpty(), "the failure says what went wrong");
    QVERIFY(!registered);
}

void TestAvahiWithoutBus::failureHandlerMayDestroyTheAdvertiser()
{
    auto advertiser = std::make_unique<AvahiServiceAdvertiser>();
    advertiser->setFailedHandler([&](const QString &) { advertiser.reset(); });
    advertiser->advertise(desk);
    QTRY_VERIFY(!advertiser);
}

void TestAvahiWithoutBus::withdrawDropsTheFailureStillQueued()
{
    AvahiServiceAdvertiser withdrawn;
    int withdrawnFailures = 0;
    withdrawn.setFailedHandler([&](const QString &) { ++withdrawnFailures; });
    withdrawn.advertise(desk);
    withdrawn.withdraw();

    // Queued after the first one's report, so it arrives after it would have.
    AvahiServiceAdvertiser witness;
    int witnessFailures = 0;
    witness.setFailedHandler([&](const QString &) { ++witnessFailures; });
    witness.advertise(desk);
    QTRY_COMPARE(witnessFailures, 1);
    QCOMPARE(withdrawnFailures, 0);
}

void TestAvahiWithoutBus::browsingReportsFailureAfterTheCall()
{
    AvahiServiceBrowser browser;
    QStringList failures;
    int allForNow = 0;
    browser.setFailedHandler([&](const QString &description) { failures.append(description); });
    browser.setAllForNowHandler([&] { ++allForNow; });
    browser.setFoundHandler([](const DiscoveredService &) { QFAIL("nothing can be found without a daemon"); });

    browser.browse(u"_pellomark._tcp"_s);
    QCOMPARE(failures, QStringList{});
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(!failures.first().isEmpty());
    QCOMPARE(allForNow, 0);
}

} // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::TestAvahiWithoutBus)
#include "tst_avahiwithoutbus.moc"
