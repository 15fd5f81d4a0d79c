// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PendingHandshakes.h"
#include "Tarnwick/transport/QtNetworkListener.h"
#include "client/ClientTLS.h"
#include "tests/support/PacketToString.h"
#include "tests/transport/FakeNetwork.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <vector>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QStringList closedSilently{u"clearStateHandler"_s, u"cancel"_s, u"destroyed"_s};

// Pending handshakes on fake connections, with what reached the owner.
struct Fixture {
    ManualScheduler scheduler;
    std::unique_ptr<PendingHandshakes> handshakes = std::make_unique<PendingHandshakes>(scheduler);
    std::vector<std::shared_ptr<FakeConnectionProbe>> probes; // in the order of admission
    std::vector<std::unique_ptr<PeerConnection>> authenticated;
    QStringList failures;

    Fixture()
    {
        handshakes->onAuthenticated = [this](std::unique_ptr<PeerConnection> peer) {
            authenticated.push_back(std::move(peer));
        };
        handshakes->onFailed = [this](const QString &message) { failures.append(message); };
    }

    FakeConnectionProbe &admit()
    {
        probes.push_back(std::make_shared<FakeConnectionProbe>());
        handshakes->admit(std::make_unique<FakeNetworkConnection>(probes.back()));
        return *probes.back();
    }

    void admit(int connections)
    {
        for (int i = 0; i < connections; ++i)
            admit();
    }

    // The calls since the connection was started.
    [[nodiscard]] QStringList callsAfterStart(qsizetype index) const
    {
        const QStringList &calls = probes.at(std::size_t(index))->calls;
        return calls.mid(calls.indexOf(u"start"_s) + 1);
    }
};

} // namespace

class TestPendingHandshakes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void admittedConnectionsStartAtOnce();
    void firstReadyWinsTheOthersCloseSilently();
    void winnerIsTheReceiversFromThenOn();
    void handshakeEndingOnItsOwn_data();
    void handshakeEndingOnItsOwn();
    void eachHandshakeHasItsOwnTimeLimit();
    void oneTooMany_data();
    void oneTooMany();
    void closeAllIsSilent();
    void callbacksMayDestroyTheOwner_data();
    void callbacksMayDestroyTheOwner();
    void phoneGetsInWhileSilentConnectionsKeepReconnecting();
};

void TestPendingHandshakes::admittedConnectionsStartAtOnce()
{
    Fixture f;
    f.admit(PendingHandshakes::maximumPending);
    QCOMPARE(f.handshakes->count(), PendingHandshakes::maximumPending);
    for (const auto &probe : f.probes)
        QCOMPARE(probe->calls, QStringList({u"setStateHandler"_s, u"start"_s}));
    QCOMPARE(f.scheduler.pendingCount(), PendingHandshakes::maximumPending);
    QVERIFY(f.authenticated.empty());
    QVERIFY(f.failures.isEmpty());
}

void TestPendingHandshakes::firstReadyWinsTheOthersCloseSilently()
{
    Fixture f;
    f.admit(4);
    qsizetype pendingWhenAuthenticated = -1;
    QList<QStringList> othersWhenAuthenticated;
    f.handshakes->onAuthenticated = [&](std::unique_ptr<PeerConnection> peer) {
        pendingWhenAuthenticated = f.handshakes->count();
        for (const qsizetype other : {0, 1, 3})
            othersWhenAuthenticated.append(f.callsAfterStart(other));
        f.authenticated.push_back(std::move(peer));
    };
    f.probes.at(2)->deliverState(ConnectionState::Kind::ready);

    QCOMPARE(f.authenticated.size(), std::size_t(1));
    QCOMPARE(pendingWhenAuthenticated, 0);
    QCOMPARE(othersWhenAuthenticated, QList<QStringList>(3, closedSilently));
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.callsAfterStart(2), QStringList{u"receive 1 65536"_s});
    // The time limits of those closed strike no more, and the winner's is off.
    f.scheduler.advance(20s);
    QCOMPARE(f.authenticated.size(), std::size_t(1));
    QVERIFY(f.failures.isEmpty());
    QVERIFY(!f.authenticated.front()->isClosed());
}

void TestPendingHandshakes::winnerIsTheReceiversFromThenOn()
{
    Fixture f;
    f.admit(2);
    QList<Packet> packets;
    QStringList closes;
    bool readPendingInCallback = true;
    f.handshakes->onAuthenticated = [&](std::unique_ptr<PeerConnection> peer) {
        readPendingInCallback = f.probes.at(1)->hasPendingReceive();
        peer->onPacket = [&](PacketKind kind, const QByteArray &payload) { packets.append({kind, payload}); };
        peer->onClose = [&](const QString &message) { closes.append(message); };
        f.authenticated.push_back(std::move(peer));
    };
    f.probes.at(1)->deliverState(ConnectionState::Kind::ready);

    // The first read waits for the receiver's callbacks, so no packet goes past them.
    QVERIFY(!readPendingInCallback);
    QVERIFY(f.probes.at(1)->hasPendingReceive());
    f.probes.at(1)->completeReceive({.content = encodePacket(PacketKind::hello, "{}")});
    QCOMPARE(packets, QList<Packet>({{PacketKind::hello, "{}"}}));
    // Its end is the receiver's business, not a failed handshake.
    f.probes.at(1)->completeReceive({.isComplete = true});
    QCOMPARE(closes, QStringList{closeMessage::peerDisconnected.toString()});
    QVERIFY(f.failures.isEmpty());
}

void TestPendingHandshakes::handshakeEndingOnItsOwn_data()
{
    QTest::addColumn<std::optional<ConnectionState::Kind>>("state"); // none: the time limit strikes
    QTest::addColumn<QString>("expectedFailure");

    QTest::newRow("failed handshake") << std::optional(ConnectionState::Kind::failed)
                                      << closeMessage::connectionFailed.toString();
    QTest::newRow("cancelled by the system")
        << std::optional(ConnectionState::Kind::cancelled) << closeMessage::cancelled.toString();
    QTest::newRow("not ready in 12 s") << std::optional<ConnectionState::Kind>()
                                       << closeMessage::handshakeTimedOut.toString();
}

void TestPendingHandshakes::handshakeEndingOnItsOwn()
{
    QFETCH(std::optional<ConnectionState::Kind>, state);
    QFETCH(QString, expectedFailure);

    Fixture f;
    f.admit();
    f.scheduler.advance(1s);
    f.admit(2);
    qsizetype pendingWhenFailed = -1;
    f.handshakes->onFailed = [&](const QString &message) {
        pendingWhenFailed = f.handshakes->count();
        f.failures.append(message);
    };
    if (state)
        f.probes.front()->deliverState(*state, NetworkError{u"bad record mac"_s});
    else
        f.scheduler.advance(11s);

    QCOMPARE(f.failures, QStringList{expectedFailure});
    QCOMPARE(pendingWhenFailed, 2);
    QCOMPARE(f.probes.front()->calls.last(), u"destroyed"_s);
    // The others go on with their handshakes, and one of them can still win.
    for (const qsizetype other : {1, 2})
        QVERIFY(f.callsAfterStart(other).isEmpty());
    f.probes.at(2)->deliverState(ConnectionState::Kind::ready);
    QCOMPARE(f.authenticated.size(), std::size_t(1));
    QCOMPARE(f.failures.size(), 1);
}

void TestPendingHandshakes::eachHandshakeHasItsOwnTimeLimit()
{
    Fixture f;
    f.admit();
    f.scheduler.advance(5s);
    f.admit();
    f.scheduler.advance(7s);
    QCOMPARE(f.failures, QStringList{closeMessage::handshakeTimedOut.toString()});
    QCOMPARE(f.handshakes->count(), 1);
    f.scheduler.advance(4999ms);
    QCOMPARE(f.failures.size(), 1);
    f.scheduler.advance(1ms);
    QCOMPARE(f.failures.size(), 2);
    QCOMPARE(f.handshakes->count(), 0);
}

void TestPendingHandshakes::oneTooMany_data()
{
    QTest::addColumn<QList<qsizetype>>("sentBytes"); // which of the eight pending ones have
    QTest::addColumn<qsizetype>("expectedClosed");   // the one that makes way; -1 for the newcomer

    QTest::newRow("all silent: the oldest makes way") << QList<qsizetype>() << qsizetype(0);
    QTest::newRow("the oldest have sent bytes: the oldest silent one makes way")
        << QList<qsizetype>{0, 1, 3} << qsizetype(2);
    QTest::newRow("only the newest is silent") << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6} << qsizetype(7);
    QTest::newRow("all have sent bytes: the newcomer is cancelled")
        << QList<qsizetype>{0, 1, 2, 3, 4, 5, 6, 7} << qsizetype(-1);
}

void TestPendingHandshakes::oneTooMany()
{
    QFETCH(QList<qsizetype>, sentBytes);
    QFETCH(qsizetype, expectedClosed);

    Fixture f;
    f.admit(PendingHandshakes::maximumPending);
    for (const qsizetype index : sentBytes)
        f.probes.at(std::size_t(index))->receivedBytes = true;
    FakeConnectionProbe &newcomer = f.admit();

    QCOMPARE(f.handshakes->count(), PendingHandshakes::maximumPending);
    QVERIFY(f.failures.isEmpty());
    for (qsizetype i = 0; i < PendingHandshakes::maximumPending; ++i)
        QCOMPARE(f.callsAfterStart(i), i == expectedClosed ? closedSilently : QStringList());
    if (expectedClosed < 0) {
        QCOMPARE(newcomer.calls, QStringList({u"cancel"_s, u"destroyed"_s}));
        return;
    }
    QCOMPARE(newcomer.calls, QStringList({u"setStateHandler"_s, u"start"_s}));
    // The newcomer is a full member: it can win.
    newcomer.deliverState(ConnectionState::Kind::ready);
    QCOMPARE(f.authenticated.size(), std::size_t(1));
    QCOMPARE(f.handshakes->count(), 0);
}

void TestPendingHandshakes::closeAllIsSilent()
{
    Fixture f;
    f.admit(3);
    f.handshakes->closeAll();
    QCOMPARE(f.handshakes->count(), 0);
    for (qsizetype i = 0; i < 3; ++i)
        QCOMPARE(f.callsAfterStart(i), closedSilently);
    f.scheduler.advance(20s);
    QVERIFY(f.failures.isEmpty());
    QVERIFY(f.authenticated.empty());
    // It takes connections again afterwards.
    f.admit().deliverState(ConnectionState::Kind::ready);
    QCOMPARE(f.authenticated.size(), std::size_t(1));
}

void TestPendingHandshakes::callbacksMayDestroyTheOwner_data()
{
    QTest::addColumn<bool>("inOnAuthenticated");
    QTest::newRow("onAuthenticated") << true;
    QTest::newRow("onFailed") << false;
}

void TestPendingHandshakes::callbacksMayDestroyTheOwner()
{
    QFETCH(bool, inOnAuthenticated);

    Fixture f;
    f.admit(3);
    f.handshakes->onAuthenticated = [&](std::unique_ptr<PeerConnection> peer) {
        f.authenticated.push_back(std::move(peer));
        f.handshakes.reset();
    };
    f.handshakes->onFailed = [&](const QString &message) {
        f.failures.append(message);
        f.handshakes.reset();
    };
    f.probes.at(1)->deliverState(inOnAuthenticated ? ConnectionState::Kind::ready : ConnectionState::Kind::failed);

    QVERIFY(!f.handshakes);
    for (const qsizetype other : {0, 2})
        QCOMPARE(f.callsAfterStart(other), closedSilently);
    f.scheduler.advance(20s);
    QCOMPARE(f.failures.size(), inOnAuthenticated ? 0 : 1);
    if (inOnAuthenticated) {
        // The winner outlives the object that handed it over, reading as before.
        QCOMPARE(f.authenticated.size(), std::size_t(1));
        QVERIFY(f.probes.at(1)->hasPendingReceive());
        QVERIFY(!f.authenticated.front()->isClosed());
    }
}

void TestPendingHandshakes::phoneGetsInWhileSilentConnectionsKeepReconnecting()
{
    constexpr int timeoutMs = 10'000;
    const QString code = u"7KQ2-M9XP-HT4R"_s;

    // No time limit strikes: only the rule for a connection too many can make room for the phone.
    ManualScheduler scheduler;
    QtNetworkListener listener(makeTLSParameters(code), QHostAddress::LocalHost);
    PendingHandshakes handshakes(scheduler);
    std::unique_ptr<PeerConnection> phonePeer;
    QList<Packet> packets;
    QStringList failures;
    handshakes.onAuthenticated = [&](std::unique_ptr<PeerConnection> peer) {
        phonePeer = std::move(peer);
        phonePeer->onPacket = [&](PacketKind kind, const QByteArray &payload) { packets.append({kind, payload}); };
    };
    handshakes.onFailed = [&](const QString &message) { failures.append(message); };
    // As the host does: handshakes are admitted only while no phone is in.
    listener.setNewConnectionHandler([&](std::unique_ptr<NetworkConnection> connection) {
        if (phonePeer)
            connection->cancel();
        else
            handshakes.admit(std::move(connection));
    });
    listener.start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.port() != 0, timeoutMs);

    // Silent connections that come straight back whenever they are dropped.
    int reconnects = 0;
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (qsizetype i = 0; i < PendingHandshakes::maximumPending; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &socket = *silent.back();
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] {
            if (phonePeer)
                return;
            ++reconnects;
            socket.connectToHost(QHostAddress::LocalHost, listener.port());
        });
        socket.connectToHost(QHostAddress::LocalHost, listener.port());
    }
    QTRY_COMPARE_WITH_TIMEOUT(handshakes.count(), PendingHandshakes::maximumPending, timeoutMs);

    QSslSocket phone;
    client::configureClientTLS(phone, code);
    phone.connectToHostEncrypted(u"127.0.0.1"_s, listener.port());
    QTRY_VERIFY_WITH_TIMEOUT(phonePeer != nullptr, timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(phone.isEncrypted(), timeoutMs);
    QVERIFY(reconnects > 0);
    QCOMPARE(handshakes.count(), 0);
    QVERIFY(failures.isEmpty());

    phone.write(encodePacket(PacketKind::hello, "{}"));
    QTRY_COMPARE_WITH_TIMEOUT(packets, QList<Packet>({{PacketKind::hello, "{}"}}), timeoutMs);
    for (const auto &socket : silent)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, timeoutMs);
    QVERIFY(!phonePeer->isClosed());
}

QTEST_GUILESS_MAIN(TestPendingHandshakes)
#include "tst_pendinghandshakes.moc"
