// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// MacHost on a real TLS listener on loopback, with the phone-side client as the phone. The
// desktop services and the capture are fakes; the network, TLS and the wire bytes are real.

#include "Tarnwick/transport/QtNetworkListener.h"
#include "client/PhoneClient.h"
#include "tests/host/HostRig.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::client;
using namespace tarnwick::testing;

namespace {

constexpr int networkTimeout = 10'000;

// What one phone saw of its session.
struct Phone {
    PhoneClient client;
    QList<DesktopHello> hellos;
    QList<HostControlStatus> statuses;
    QList<QByteArray> frames;
    std::optional<std::optional<ClientError>> ended;

    Phone(const MacHost &host, bool acknowledge = true)
        : client(ConnectOptions{.host = u"127.0.0.1"_s,
                                .port = host.listenerPort(),
                                .pairingCode = host.pairingCode(),
                                .name = u"Ada’s iPhone"_s,
                                .acknowledgeFrames = acknowledge})
    {
        client.onHello = [this](const DesktopHello &hello) { hellos.append(hello); };
        client.onStatus = [this](const HostControlStatus &status) { statuses.append(status); };
        client.onFrame = [this](const QByteArray &jpeg) { frames.append(jpeg); };
        client.onEnded = [this](const std::optional<ClientError> &error) { ended = error; };
        client.start();
    }
};

// A host sharing on a real listener, bound to loopback.
struct SharingHost : Rig {
    SharingHost()
    {
        realListener = [](const TLSParameters &parameters, const AdvertisedService &) {
            return std::make_unique<QtNetworkListener>(parameters, QHostAddress::LocalHost);
        };
        host = makeHost();
        start();
    }
};

} // namespace

class TestMacHostSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servesAWholeSession();
    void refusesASecondPhone();
    void dropsAPhoneThatStopsAcknowledging();
};

void TestMacHostSession::servesAWholeSession()
{
    SharingHost rig;
    QTRY_VERIFY_WITH_TIMEOUT(rig.host->isSharing(), networkTimeout);
    Phone phone(*rig.host);
    QTRY_COMPARE_WITH_TIMEOUT(phone.hellos.size(), 1, networkTimeout);
    QCOMPARE(phone.hellos.first(), (DesktopHello{.version = 1,
                                                 .name = u"Studio"_s,
                                                 .width = 2560,
                                                 .height = 1440,
                                                 .hostID = rig.host->hostID(),
                                                 .supportsKeyboard = true}));
    QTRY_VERIFY_WITH_TIMEOUT(!phone.statuses.isEmpty(), networkTimeout);
    QCOMPARE(phone.statuses.first(),
             (HostControlStatus{.inputAllowed = true, .receivedInputCount = 0, .permissionName = u"Accessibility"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.host->peerName(), u"Ada’s iPhone"_s, networkTimeout);

    rig.capture()->completeStart();
    QCOMPARE(rig.host->status(), hostStatus::streaming);
    rig.capture()->deliverFrame("first frame");
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), 1, networkTimeout);
    // The acknowledgement clears the way for the next frame.
    QTRY_VERIFY_WITH_TIMEOUT((rig.capture()->deliverFrame("second frame"), phone.frames.size() == 2), networkTimeout);
    QCOMPARE(phone.frames, (QList<QByteArray>{"first frame", "second frame"}));

    phone.client.sendInput({.action = RemoteInput::Action::scroll, .x = 0, .y = -40});
    QTRY_COMPARE_WITH_TIMEOUT(rig.host->receivedInputCount(), 1, networkTimeout);
    QCOMPARE(rig.events.posted, (QList<InputEvent>{ScrollWheelEvent{-40, 0}}));
    QTRY_VERIFY_WITH_TIMEOUT(phone.statuses.last().receivedInputCount == 1, networkTimeout);

    rig.host->stopSharing();
    QCOMPARE(rig.host->status(), hostStatus::sharingOff);
    QTRY_VERIFY_WITH_TIMEOUT(phone.ended.has_value(), networkTimeout);
    QVERIFY(phone.ended->has_value()); // the host ended it, not the phone
}

void TestMacHostSession::refusesASecondPhone()
{
    SharingHost rig;
    QTRY_VERIFY_WITH_TIMEOUT(rig.host->isSharing(), networkTimeout);
    Phone first(*rig.host);
    QTRY_VERIFY_WITH_TIMEOUT(rig.host->isConnected(), networkTimeout);

    Phone second(*rig.host);
    QTRY_VERIFY_WITH_TIMEOUT(second.ended.has_value(), networkTimeout);
    QVERIFY(second.hellos.isEmpty());
    QVERIFY(rig.host->isConnected());
    QVERIFY(!first.ended);
    QCOMPARE(rig.host->status(), hostStatus::startingStream);
}

void TestMacHostSession::dropsAPhoneThatStopsAcknowledging()
{
    SharingHost rig;
    QTRY_VERIFY_WITH_TIMEOUT(rig.host->isSharing(), networkTimeout);
    Phone phone(*rig.host, false);
    QTRY_COMPARE_WITH_TIMEOUT(phone.hellos.size(), 1, networkTimeout);
    rig.capture()->completeStart();
    rig.capture()->deliverFrame("unacknowledged");
    QTRY_COMPARE_WITH_TIMEOUT(phone.frames.size(), 1, networkTimeout);

    rig.clock.advance(8100ms);
    rig.host->checkHealth();
    QCOMPARE(rig.host->status(), sessionClose::stoppedResponding + hostStatus::readyForAnother);
    QTRY_VERIFY_WITH_TIMEOUT(phone.ended.has_value(), networkTimeout);
    QVERIFY(rig.host->isSharing()); // ready for the next phone
}

QTEST_GUILESS_MAIN(TestMacHostSession)
#include "tst_machostsession.moc"
