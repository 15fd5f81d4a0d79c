// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// tarnwick-connect --discover beside a private Avahi daemon: it finds the host of the pairing link
// among the services of the type, by the identifier in their TXT records.
#include "tests/transport/ChildProcess.h"
#include "tests/transport/LoopbackHost.h"

#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/platform/linux/AvahiServiceAdvertiser.h"
#include "Tarnwick/protocol/Messages.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

const QString program = QStringLiteral(TARNWICK_CONNECT_PATH);
const QString code = u"ABCD-EFGH-JKLM"_s;
const QString hostID = u"0A1B2C3D-0000-4000-8000-000000000001"_s;
const QString otherHostID = u"0A1B2C3D-0000-4000-8000-000000000002"_s;
const QString serviceType = u"_pellomark._tcp"_s;
constexpr int timeoutMs = 15'000;

QStringList discoverArguments(const QString &linkHostID = hostID)
{
    const QString link = *pairingLink({.version = 1, .hostID = linkHostID, .name = u"Desk"_s, .code = code});
    return {u"--discover"_s, u"--link"_s, link, u"--frames"_s, u"1"_s};
}

// A host that introduces itself as the one of the link and sends one frame; the test sees who connected.
void serveOneFrame(LoopbackHost &host)
{
    host.onReady = [](LoopbackHost::Peer &peer) {
        peer.connection->send(PacketKind::hello, DesktopHello{.version = 1,
                                                              .name = u"Desk"_s,
                                                              .width = 1920,
                                                              .height = 1080,
                                                              .hostID = hostID,
                                                              .supportsKeyboard = true}
                                                     .encode()
                                                     .value());
        peer.connection->send(PacketKind::frame, "frame");
    };
    host.onPacket = nullptr;
}

[[nodiscard]] bool advertise(AvahiServiceAdvertiser &advertiser, quint16 port, const QString &identifier)
{
    bool registered = false;
    advertiser.setRegisteredHandler([&](const QString &) { registered = true; });
    advertiser.advertise({u"Desk"_s, serviceType, port, {{u"id"_s, identifier}}});
    const bool ok = QTest::qWaitFor([&] { return registered; }, timeoutMs);
    advertiser.setRegisteredHandler({});
    return ok;
}

} // namespace

class TestTarnwickConnectDiscovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectsToTheHostWithTheIdentifier();
    void noHostWithTheIdentifier();
    void withoutDaemon();
};

void TestTarnwickConnectDiscovery::connectsToTheHostWithTheIdentifier()
{
    // Both would take the session: only the identifier tells them apart. The other host registers
    // first, so it holds the name of the link.
    LoopbackHost other(code);
    LoopbackHost right(code);
    serveOneFrame(other);
    serveOneFrame(right);
    QVERIFY(other.start() && right.start());
    AvahiServiceAdvertiser otherService;
    AvahiServiceAdvertiser rightService;
    QVERIFY(advertise(otherService, other.port(), otherHostID));
    QVERIFY(advertise(rightService, right.port(), hostID));

    ChildProcess connect(program, discoverArguments());
    QVERIFY2(connect.waitForExit(timeoutMs), connect.errors().constData());
    QVERIFY2(connect.exitCode() == 0, connect.errors().constData());
    QVERIFY2(connect.output().contains("\"frames\":1"), connect.output().constData());
    QCOMPARE(right.peers.size(), std::size_t(1));
    QCOMPARE(right.peers.front()->readyCount, 1);
    QVERIFY(other.peers.empty());
}

void TestTarnwickConnectDiscovery::noHostWithTheIdentifier()
{
    LoopbackHost other(code);
    serveOneFrame(other);
    QVERIFY(other.start());
    AvahiServiceAdvertiser otherService;
    QVERIFY(advertise(otherService, other.port(), otherHostID));

    QElapsedTimer clock;
    clock.start();
    // An identifier no test advertised: the daemon may still remember the services of the test before.
    ChildProcess connect(program, discoverArguments(u"0A1B2C3D-0000-4000-8000-000000000003"_s));
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), 3);
    QVERIFY2(connect.errors().contains("No host with the pairing link’s identifier was found on the local network."),
             connect.errors().constData());
    QVERIFY(connect.output().isEmpty());
    QVERIFY(other.peers.empty());
    // It ends once the network has answered, long before its ten-second limit.
    QVERIFY2(clock.elapsed() < 8'000, qPrintable(QString::number(clock.elapsed())));
}

void TestTarnwickConnectDiscovery::withoutDaemon()
{
    // For the child only: a system bus address that leads nowhere, as on a machine without D-Bus.
    const QByteArray bus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/no-system-bus-here");
    const auto restore = qScopeGuard([&] { qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus); });

    ChildProcess connect(program, discoverArguments());
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), 3);
    QVERIFY2(connect.errors().contains("Couldn’t search the local network for the host (Avahi: "),
             connect.errors().constData());
    QVERIFY(connect.output().isEmpty());
}

QTEST_GUILESS_MAIN(TestTarnwickConnectDiscovery)
#include "tst_tarnwickconnectdiscovery.moc"
