// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Two MacHosts with the same computer name on one real Avahi daemon: each is advertised, the
// second under the name the daemon chose, and each pairing link carries its own registered name.

#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/transport/AdvertisingListener.h"
#include "Tarnwick/transport/QtNetworkListener.h"
#include "tests/host/HostRig.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

constexpr int registrationTimeout = 20'000;

struct AdvertisedHost : Rig {
    explicit AdvertisedHost(const QString &hostID)
    {
        preferences.values.insert(u"Pellomark.hostID"_s, hostID);
        realListener = [](const TLSParameters &parameters, const AdvertisedService &service) {
            return std::make_unique<AdvertisingListener>(
                std::make_unique<QtNetworkListener>(parameters, QHostAddress::LocalHost),
                std::make_unique<AvahiServiceAdvertiser>(), service);
        };
        host = makeHost();
    }
};

} // namespace

class TestMacHostAdvertising : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSecondHostOfTheSameNameGetsItsOwnName();
};

void TestMacHostAdvertising::aSecondHostOfTheSameNameGetsItsOwnName()
{
    AdvertisedHost first(u"11111111-1111-4111-8111-111111111111"_s);
    AdvertisedHost second(u"22222222-2222-4222-8222-222222222222"_s);
    first.start();
    QTRY_VERIFY_WITH_TIMEOUT(first.host->pairingServiceName().has_value(), registrationTimeout);
    second.start();
    QTRY_VERIFY_WITH_TIMEOUT(second.host->pairingServiceName().has_value(), registrationTimeout);

    QCOMPARE(first.host->pairingServiceName(), u"Studio"_s);
    QVERIFY(second.host->pairingServiceName() != first.host->pairingServiceName());
    for (const AdvertisedHost *advertised : {&first, &second}) {
        const Result<PairingQR, PairingLinkFailure> link =
            decodePairingLink(advertised->host->pairingLink().value_or(QString()));
        QVERIFY(link);
        QCOMPARE(link.value().name, *advertised->host->pairingServiceName());
        QCOMPARE(link.value().hostID, advertised->host->hostID());
    }

    second.host->stopSharing();
    QCOMPARE(second.host->pairingServiceName(), std::nullopt);
    QCOMPARE(second.host->pairingLink(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestMacHostAdvertising)
#include "tst_machostadvertising.moc"
