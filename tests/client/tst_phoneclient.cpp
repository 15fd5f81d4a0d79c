// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/PhoneClient.h"
#include "tests/transport/LoopbackHost.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::client;
using namespace tarnwick::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TestPhoneClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void silentHostEndsTheRun();
};

void TestPhoneClient::silentHostEndsTheRun()
{
    const QString code = u"ABCD-EFGH-JKLM"_s;
    LoopbackHost host(code);
    host.onPacket = nullptr; // completes the handshake, then says nothing
    QVERIFY(host.start());

    // A short limit of the tool's own, not one of the host's time rules.
    PhoneClient client({.host = u"127.0.0.1"_s,
                        .port = host.port(),
                        .pairingCode = code,
                        .expectedHostID = std::nullopt,
                        .name = u"Phone"_s,
                        .acknowledgeFrames = true,
                        .acknowledgementDelay = 0ms,
                        .connectTimeout = 300ms});
    bool connected = false;
    std::optional<std::optional<ClientError>> ended;
    client.onConnected = [&] { connected = true; };
    client.onEnded = [&](const std::optional<ClientError> &error) { ended = error; };
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10'000);
    QVERIFY(connected);
    QVERIFY(ended->has_value());
    QCOMPARE(ended->value().kind, ClientError::Kind::incompatibleHost);
    QVERIFY2(ended->value().message.contains(u"no hello"_s), qPrintable(ended->value().message));
    // The phone's own hello did reach the host.
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->packets.size(), 1, 10'000);
    QCOMPARE(host.peers.front()->packets.front().kind, PacketKind::hello);
}

QTEST_GUILESS_MAIN(TestPhoneClient)
#include "tst_phoneclient.moc"
