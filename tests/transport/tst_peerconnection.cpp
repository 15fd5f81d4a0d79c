// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PeerConnection.h"
#include "tests/support/PacketToString.h"
#include "tests/transport/FakeNetwork.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString readRequest = u"receive 1 65536"_s;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A peer on a fake connection, with everything its callbacks were called with.
struct Fixture {
    std::shared_ptr<FakeConnectionProbe> probe = std::make_shared<FakeConnectionProbe>();
    ManualScheduler scheduler;
    std::unique_ptr<PeerConnection> peer =
        std::make_unique<PeerConnection>(std::make_unique<FakeNetworkConnection>(probe), scheduler);
    int readyCount = 0;
    QList<Packet> packets;
    QStringList closes;

    Fixture()
    {
        peer->onReady = [this] { ++readyCount; };
        peer->onPacket = [this](PacketKind kind, const QByteArray &payload) { packets.append({kind, payload}); };
        peer->onClose = [this](const QString &message) { closes.append(message); };
    }

    void startReady()
    {
        peer->start();
        probe->deliverState(ConnectionState::Kind::ready);
    }
};

} // namespace

class TestPeerConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startInstallsHandlerThenStarts();
    void handshakeTimeout_data();
    void handshakeTimeout();
    void connectionStatesClose_data();
    void connectionStatesClose();
    void readyCallsOnReadyBeforeFirstRead();
    void receivedBytes_data();
    void receivedBytes();
    void callbackClosingStopsDelivery();
    void ownerLettingGoInsideCallbacks_data();
    void ownerLettingGoInsideCallbacks();
    void ownerCloseReportsOwnTextOnce();
    void sends_data();
    void sends();
    void sendFailureInterrupts();
    void lateCompletionsAfterCloseDoNothing();
    void reportsWhatTheConnectionKnows();
};

void TestPeerConnection::startInstallsHandlerThenStarts()
{
    Fixture f;
    f.peer->start();
    QCOMPARE(f.probe->calls, QStringList({u"setStateHandler"_s, u"start"_s}));
    QCOMPARE(f.scheduler.pendingCount(), 1);
    QVERIFY(f.closes.isEmpty());
}

void TestPeerConnection::handshakeTimeout_data()
{
    QTest::addColumn<QList<ConnectionState::Kind>>("statesAt11Seconds");
    QTest::addColumn<QStringList>("expectedCloses");
    QTest::addColumn<int>("expectedReady");

    const QStringList timedOut{closeMessage::handshakeTimedOut.toString()};
    QTest::newRow("never ready: closed at 12 s") << QList<ConnectionState::Kind>{} << timedOut << 0;
    QTest::newRow("waiting alone: closed at 12 s") << QList{ConnectionState::Kind::waiting} << timedOut << 0;
    QTest::newRow("preparing alone: closed at 12 s") << QList{ConnectionState::Kind::preparing} << timedOut << 0;
    QTest::newRow("ready after 11 s stays open") << QList{ConnectionState::Kind::ready} << QStringList() << 1;
    QTest::newRow("waiting then ready stays open")
        << QList{ConnectionState::Kind::waiting, ConnectionState::Kind::ready} << QStringList() << 1;
}

void TestPeerConnection::handshakeTimeout()
{
    QFETCH(QList<ConnectionState::Kind>, statesAt11Seconds);
    QFETCH(QStringList, expectedCloses);
    QFETCH(int, expectedReady);

    Fixture f;
    f.peer->start();
    f.scheduler.advance(11s);
    for (const ConnectionState::Kind kind : statesAt11Seconds)
        f.probe->deliverState(kind, NetworkError{u"no route"_s});
    f.scheduler.advance(999ms);
    QVERIFY(f.closes.isEmpty());
    f.scheduler.advance(1ms);
    QCOMPARE(f.closes, expectedCloses);
    QCOMPARE(f.readyCount, expectedReady);
    f.scheduler.advance(60s);
    QCOMPARE(f.closes, expectedCloses);
    QCOMPARE(f.peer->isClosed(), !expectedCloses.isEmpty());
}

void TestPeerConnection::connectionStatesClose_data()
{
    QTest::addColumn<bool>("readyFirst");
    QTest::addColumn<ConnectionState::Kind>("state");
    QTest::addColumn<QString>("expectedClose");

    for (const bool ready : {false, true}) {
        const char *when = ready ? "after ready" : "in the handshake";
        QTest::addRow("failed %s", when) << ready << ConnectionState::Kind::failed
                                         << closeMessage::connectionFailed.toString();
        QTest::addRow("cancelled %s", when)
            << ready << ConnectionState::Kind::cancelled << closeMessage::cancelled.toString();
    }
}

void TestPeerConnection::connectionStatesClose()
{
    QFETCH(bool, readyFirst);
    QFETCH(ConnectionState::Kind, state);
    QFETCH(QString, expectedClose);

    Fixture f;
    f.peer->start();
    if (readyFirst)
        f.probe->deliverState(ConnectionState::Kind::ready);
    f.probe->deliverState(state, NetworkError{u"Connection reset by peer"_s});
    QCOMPARE(f.closes, QStringList{expectedClose});
    // The handler went before the cancel, so nothing the connection says later counts.
    QCOMPARE(f.probe->calls.mid(f.probe->calls.size() - 2), QStringList({u"clearStateHandler"_s, u"cancel"_s}));
    f.probe->deliverState(ConnectionState::Kind::cancelled);
    f.scheduler.advance(12s);
    QCOMPARE(f.closes, QStringList{expectedClose});
}

void TestPeerConnection::readyCallsOnReadyBeforeFirstRead()
{
    Fixture f;
    bool readPendingInOnReady = true;
    f.peer->onReady = [&] {
        readPendingInOnReady = f.probe->hasPendingReceive();
        f.peer->send(PacketKind::hello, "{}");
    };
    f.startReady();
    QVERIFY(!readPendingInOnReady);
    QCOMPARE(f.probe->calls, QStringList({u"setStateHandler"_s, u"start"_s, u"send 00000002037b7d"_s, readRequest}));
    QCOMPARE(f.scheduler.pendingCount(), 0);
    f.scheduler.advance(20s);
    QVERIFY(f.closes.isEmpty());
}

void TestPeerConnection::receivedBytes_data()
{
    QTest::addColumn<QList<ReceivedContent>>("reads");
    QTest::addColumn<QList<Packet>>("expectedPackets");
    QTest::addColumn<QStringList>("expectedCloses");

    const QByteArray input = encodePacket(PacketKind::input, R"({"action":"move","x":12,"y":-3})");
    const QByteArray ack = encodePacket(PacketKind::frameAcknowledgement, {});
    const QByteArray hello = encodePacket(PacketKind::hello, R"({"version":1})");
    const Packet inputPacket{PacketKind::input, R"({"action":"move","x":12,"y":-3})"};
    const Packet ackPacket{PacketKind::frameAcknowledgement, {}};
    const Packet helloPacket{PacketKind::hello, R"({"version":1})"};
    const QStringList disconnected{closeMessage::peerDisconnected.toString()};
    const QStringList invalid{closeMessage::invalidMessage.toString()};

    QTest::newRow("packet over three reads") << QList<ReceivedContent>{{.content = input.first(3)},
                                                                       {.content = input.sliced(3, 10)},
                                                                       {.content = input.sliced(13)}}
                                             << QList{inputPacket} << QStringList();
    QTest::newRow("three packets in one read") << QList<ReceivedContent>{{.content = hello + input + ack}}
                                               << QList{helloPacket, inputPacket, ackPacket} << QStringList();
    QTest::newRow("empty content posts the next read")
        << QList<ReceivedContent>{{.content = QByteArray()}, {.content = ack}} << QList{ackPacket} << QStringList();
    QTest::newRow("last bytes with the end of the stream")
        << QList<ReceivedContent>{{.content = input.first(20)}, {.content = input.sliced(20), .isComplete = true}}
        << QList{inputPacket} << disconnected;
    QTest::newRow("end of the stream alone")
        << QList<ReceivedContent>{{.isComplete = true}} << QList<Packet>() << disconnected;
    QTest::newRow("receive error") << QList<ReceivedContent>{{.content = ack, .error = NetworkError{u"reset"_s}}}
                                   << QList{ackPacket} << disconnected;
    QTest::newRow("kind byte 7") << QList<ReceivedContent>{{.content = hex("0000000007")}} << QList<Packet>()
                                 << invalid;
    QTest::newRow("kind byte 9 after a valid packet drops both")
        << QList<ReceivedContent>{{.content = ack + hex("0000000009")}} << QList<Packet>() << invalid;
    QTest::newRow("oversize length") << QList<ReceivedContent>{{.content = hex("0040000101")}} << QList<Packet>()
                                     << invalid;
}

void TestPeerConnection::receivedBytes()
{
    QFETCH(QList<ReceivedContent>, reads);
    QFETCH(QList<Packet>, expectedPackets);
    QFETCH(QStringList, expectedCloses);

    Fixture f;
    f.startReady();
    for (const ReceivedContent &read : reads)
        f.probe->completeReceive(read);
    QCOMPARE(f.packets, expectedPackets);
    QCOMPARE(f.closes, expectedCloses);
    // Open, exactly one read is outstanding; closed, none is.
    QCOMPARE(f.probe->hasPendingReceive(), expectedCloses.isEmpty());
    QCOMPARE(f.probe->calls.count(readRequest), reads.size() + (expectedCloses.isEmpty() ? 1 : 0));
}

void TestPeerConnection::callbackClosingStopsDelivery()
{
    Fixture f;
    f.peer->onPacket = [&](PacketKind kind, const QByteArray &payload) {
        f.packets.append({kind, payload});
        f.peer->close(u"Incompatible Tarnwick version."_s);
    };
    f.startReady();
    const QByteArray ack = encodePacket(PacketKind::frameAcknowledgement, {});
    f.probe->completeReceive({.content = ack + ack + ack, .isComplete = true});
    QCOMPARE(f.packets.size(), 1);
    QCOMPARE(f.closes, QStringList{u"Incompatible Tarnwick version."_s});
    QVERIFY(!f.probe->hasPendingReceive());
    QCOMPARE(f.probe->calls.count(readRequest), 1);
}

void TestPeerConnection::ownerLettingGoInsideCallbacks_data()
{
    QTest::addColumn<QString>("callback");
    QTest::newRow("onReady") << u"onReady"_s;
    QTest::newRow("onPacket") << u"onPacket"_s;
    QTest::newRow("onClose") << u"onClose"_s;
}

void TestPeerConnection::ownerLettingGoInsideCallbacks()
{
    QFETCH(QString, callback);

    // The host drops its peer from inside its callbacks; nothing may touch the object afterwards.
    Fixture f;
    const auto letGo = [&f] { f.peer.reset(); };
    if (callback == u"onReady")
        f.peer->onReady = letGo;
    else if (callback == u"onPacket")
        f.peer->onPacket = [letGo](PacketKind, const QByteArray &) { letGo(); };
    else
        f.peer->onClose = [&f, letGo](const QString &message) {
            f.closes.append(message);
            letGo();
        };
    f.startReady();
    if (f.probe->hasPendingReceive()) {
        const QByteArray ack = encodePacket(PacketKind::frameAcknowledgement, {});
        f.probe->completeReceive({.content = ack + ack, .isComplete = callback == u"onClose"});
    }
    QVERIFY(!f.peer);
    QCOMPARE(f.probe->calls.last(), u"destroyed"_s);
    QVERIFY(!f.probe->hasPendingReceive());
    f.scheduler.advance(20s);
    QCOMPARE(f.closes.size(), callback == u"onClose" ? 1 : 0);
}

void TestPeerConnection::ownerCloseReportsOwnTextOnce()
{
    Fixture f;
    f.startReady();
    f.peer->close(u"Sharing stopped on the Mac."_s);
    f.peer->close(u"Second text"_s);
    f.probe->deliverState(ConnectionState::Kind::cancelled);
    f.probe->completeReceive({.isComplete = true});
    QCOMPARE(f.closes, QStringList{u"Sharing stopped on the Mac."_s});
    QCOMPARE(f.probe->calls.count(u"cancel"_s), 1);
    // Callbacks are cleared once onClose has returned.
    QVERIFY(!f.peer->onClose && !f.peer->onPacket && !f.peer->onReady);
}

void TestPeerConnection::sends_data()
{
    QTest::addColumn<qsizetype>("payloadLength");
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<bool>("expectSent");

    QTest::newRow("4 MiB payload is sent") << maximumPayloadLength << false << true;
    QTest::newRow("4 MiB + 1 is dropped and the connection stays") << maximumPayloadLength + 1 << false << false;
    QTest::newRow("send after close sends nothing") << qsizetype(3) << true << false;
}

void TestPeerConnection::sends()
{
    QFETCH(qsizetype, payloadLength);
    QFETCH(bool, closedFirst);
    QFETCH(bool, expectSent);

    Fixture f;
    f.startReady();
    if (closedFirst)
        f.peer->close(u"Sharing stopped on the Mac."_s);
    const QByteArray payload(payloadLength, 'j');
    f.peer->send(PacketKind::frame, payload);
    QCOMPARE(f.probe->pendingSends.size(), expectSent ? 1 : 0);
    if (expectSent) {
        QCOMPARE(f.probe->calls.last(),
                 u"send "_s + QString::fromLatin1(encodePacket(PacketKind::frame, payload).toHex()));
        f.probe->completeSend(0, std::nullopt);
    }
    QCOMPARE(f.peer->isClosed(), closedFirst);
    QCOMPARE(f.closes.size(), closedFirst ? 1 : 0);
}

void TestPeerConnection::sendFailureInterrupts()
{
    Fixture f;
    f.startReady();
    f.peer->send(PacketKind::status, "a");
    f.peer->send(PacketKind::status, "b");
    f.probe->completeSend(0, NetworkError{u"Broken pipe"_s});
    f.probe->completeSend(1, NetworkError{u"Broken pipe"_s});
    QCOMPARE(f.closes, QStringList{closeMessage::sendFailed.toString()});
}

void TestPeerConnection::lateCompletionsAfterCloseDoNothing()
{
    Fixture f;
    f.startReady();
    f.peer->send(PacketKind::status, "a");
    f.peer->close(u"Sharing stopped on the Mac."_s);
    f.probe->completeReceive({.content = encodePacket(PacketKind::input, "{}")});
    f.probe->completeSend(0, NetworkError{u"Broken pipe"_s});
    QVERIFY(f.packets.isEmpty());
    QCOMPARE(f.closes, QStringList{u"Sharing stopped on the Mac."_s});
    QVERIFY(!f.probe->hasPendingReceive());
}

void TestPeerConnection::reportsWhatTheConnectionKnows()
{
    Fixture f;
    f.startReady();
    QCOMPARE(f.peer->queuedByteCount(), 0);
    QVERIFY(!f.peer->hasPeerEnded());
    QVERIFY(!f.peer->hasReceivedBytes());
    f.probe->queuedByteCount = 70'000;
    f.probe->peerEnded = true;
    f.probe->receivedBytes = true;
    QCOMPARE(f.peer->queuedByteCount(), 70'000);
    QVERIFY(f.peer->hasPeerEnded());
    QVERIFY(f.peer->hasReceivedBytes());
    // Asking is not an action on the connection.
    QCOMPARE(f.probe->calls, QStringList({u"setStateHandler"_s, u"start"_s, readRequest}));
}

QTEST_GUILESS_MAIN(TestPeerConnection)
#include "tst_peerconnection.moc"
