// PeerConnection and the Qt Network backend over real TLS sockets on loopback.
#include "client/ClientTLS.h"
#include "tests/transport/FakeNetwork.h"
#include "tests/transport/LoopbackHost.h"

#include <QTcpSocket>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString code = u"7KQ2-M9XP-HT4R"_s;
constexpr int timeoutMs = 10'000;

// The phone's end: a TLS-PSK client socket that collects what the host sends.
struct Phone {
    QSslSocket socket;
    QByteArray received;
    bool disconnected = false;

    explicit Phone(quint16 port)
    {
        client::configureClientTLS(socket, code);
        QObject::connect(&socket, &QSslSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QSslSocket::disconnected, &socket, [this] { disconnected = true; });
        socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
    }

    [[nodiscard]] bool waitEncrypted()
    {
        return QTest::qWaitFor([this] { return socket.isEncrypted(); }, timeoutMs);
    }
};

} // namespace

QT_BEGIN_NAMESPACE
namespace QTest {
template <>
char *toString(const Packet &packet)
{
    return toString(QByteArray::number(int(packet.kind)) + ':' + QByteArray::number(packet.payload.size()));
}
} // namespace QTest
QT_END_NAMESPACE

class TestRealConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void largePacketOverManyReads();
    void threePacketsInOneWrite();
    void invalidKindByte();
    void peerClosesWithLastBytesOfPacket();
    void sendToPeerThatWentAway();
    void backendReportsEndThenRefusesSends();
    void silentPeerTimesOut();
    void listenerStatesAndUnclaimedConnections();
    void listenerMayBeDestroyedByItsHandler();
};

void TestRealConnection::largePacketOverManyReads()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    Phone phone(host.port());
    QVERIFY(phone.waitEncrypted());

    QByteArray frame(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < frame.size(); ++i)
        frame[i] = char(i * 31 % 251);
    phone.socket.write(encodePacket(PacketKind::frame, frame));
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->packets.size(), 1, timeoutMs);
    QVERIFY(host.peers.front()->packets.front().payload == frame);
    // The echo comes back whole as well.
    QTRY_COMPARE_WITH_TIMEOUT(phone.received.size(), frame.size() + 5, timeoutMs);
    QVERIFY(phone.received.sliced(5) == frame);
    QVERIFY(host.peers.front()->closes.isEmpty());
}

void TestRealConnection::threePacketsInOneWrite()
{
    LoopbackHost host(code);
    host.onPacket = nullptr;
    QVERIFY(host.start());
    Phone phone(host.port());
    QVERIFY(phone.waitEncrypted());

    const QByteArray hello = R"({"version":1,"name":"Phone","width":0,"height":0})";
    const QByteArray input = R"({"action":"move","x":12,"y":-3})";
    phone.socket.write(encodePacket(PacketKind::hello, hello) + encodePacket(PacketKind::input, input) +
                       encodePacket(PacketKind::frameAcknowledgement, {}));
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->packets.size(), 3, timeoutMs);
    QCOMPARE(host.peers.front()->packets,
             QList<Packet>(
                 {{PacketKind::hello, hello}, {PacketKind::input, input}, {PacketKind::frameAcknowledgement, {}}}));
}

void TestRealConnection::invalidKindByte()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    Phone phone(host.port());
    QVERIFY(phone.waitEncrypted());

    phone.socket.write(QByteArray::fromHex("0000000007"));
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::invalidMessage.toString()},
                              timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(phone.disconnected, timeoutMs);
    QVERIFY(host.peers.front()->packets.isEmpty());
}

void TestRealConnection::peerClosesWithLastBytesOfPacket()
{
    LoopbackHost host(code);
    host.onPacket = nullptr;
    QVERIFY(host.start());
    Phone phone(host.port());
    QVERIFY(phone.waitEncrypted());

    const QByteArray input = R"({"action":"leftClick","x":0,"y":0})";
    const QByteArray packet = encodePacket(PacketKind::input, input);
    phone.socket.write(packet.first(9));
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTest::qWait(50); // lets the host read the first part on its own
    phone.socket.write(packet.sliced(9));
    phone.socket.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::peerDisconnected.toString()},
                              timeoutMs);
    QCOMPARE(host.peers.front()->packets, QList<Packet>({{PacketKind::input, input}}));
}

void TestRealConnection::sendToPeerThatWentAway()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    Phone phone(host.port());
    QVERIFY(phone.waitEncrypted());
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->readyCount, 1, timeoutMs);

    phone.socket.abort();
    // Sends keep going out while the host has not yet noticed; the read hears of the end first,
    // so the session ends once, as the phone leaving.
    PeerConnection &peer = *host.peers.front()->connection;
    const QByteArray frame(qsizetype(256) * 1024, 'f');
    for (int i = 0; i < 40 && !peer.isClosed(); ++i) {
        peer.send(PacketKind::frame, frame);
        QTest::qWait(5);
    }
    QTRY_VERIFY_WITH_TIMEOUT(peer.isClosed(), timeoutMs);
    QTest::qWait(100);
    QCOMPARE(host.peers.front()->closes, QStringList{closeMessage::peerDisconnected.toString()});
}

void TestRealConnection::backendReportsEndThenRefusesSends()
{
    // Straight on the backend: the pending read learns of the end, and a later send fails.
    QtNetworkListener listener(makeTLSParameters(code), QHostAddress::LocalHost);
    std::unique_ptr<NetworkConnection> accepted;
    listener.setNewConnectionHandler(
        [&](std::unique_ptr<NetworkConnection> connection) { accepted = std::move(connection); });
    listener.start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.port() != 0, timeoutMs);
    Phone phone(listener.port());
    QTRY_VERIFY_WITH_TIMEOUT(accepted != nullptr, timeoutMs);
    NetworkConnection &connection = *accepted;

    QList<ConnectionState::Kind> states;
    connection.setStateHandler([&](const ConnectionState &state) { states.append(state.kind); });
    connection.start();
    QTRY_VERIFY_WITH_TIMEOUT(states.contains(ConnectionState::Kind::ready), timeoutMs);
    QCOMPARE(states, QList({ConnectionState::Kind::preparing, ConnectionState::Kind::ready}));

    std::optional<ReceivedContent> received;
    connection.receive(1, 65536, [&](ReceivedContent content) { received = std::move(content); });
    phone.socket.write("tail");
    phone.socket.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), timeoutMs);
    QCOMPARE(received->content.value_or(QByteArray()), QByteArray("tail"));
    received.reset();
    connection.receive(1, 65536, [&](ReceivedContent content) { received = std::move(content); });
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), timeoutMs);
    QVERIFY(received->isComplete);
    QVERIFY(!received->content || received->content->isEmpty());

    std::optional<std::optional<NetworkError>> sent;
    connection.send("late", [&](std::optional<NetworkError> error) { sent = std::move(error); });
    QTRY_VERIFY_WITH_TIMEOUT(sent.has_value(), timeoutMs);
    QVERIFY(sent->has_value());
}

void TestRealConnection::silentPeerTimesOut()
{
    ManualScheduler scheduler;
    LoopbackHost host(code, &scheduler);
    QVERIFY(host.start());
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, host.port());
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    scheduler.advance(11'999ms);
    QTest::qWait(20);
    QVERIFY(host.peers.front()->closes.isEmpty());
    scheduler.advance(1ms);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::handshakeTimedOut.toString()},
                              timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, timeoutMs);
}

void TestRealConnection::listenerStatesAndUnclaimedConnections()
{
    QtNetworkListener listener(makeTLSParameters(code), QHostAddress::LocalHost);
    QList<ListenerState::Kind> states;
    listener.setStateHandler([&](const ListenerState &state) { states.append(state.kind); });
    QCOMPARE(listener.port(), 0);
    listener.start();
    QTRY_COMPARE_WITH_TIMEOUT(states, QList({ListenerState::Kind::setup, ListenerState::Kind::ready}), timeoutMs);
    const quint16 port = listener.port();
    QVERIFY(port != 0);

    // Nobody takes the connection, so it is closed rather than left hanging in its handshake.
    Phone phone(port);
    QTRY_COMPARE_WITH_TIMEOUT(phone.socket.state(), QAbstractSocket::UnconnectedState, timeoutMs);
    QVERIFY(!phone.socket.isEncrypted());

    listener.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(states.constLast(), ListenerState::Kind::cancelled, timeoutMs);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE_WITH_TIMEOUT(late.error(), QAbstractSocket::ConnectionRefusedError, timeoutMs);
}

void TestRealConnection::listenerMayBeDestroyedByItsHandler()
{
    auto listener = std::make_unique<QtNetworkListener>(makeTLSParameters(code), QHostAddress::LocalHost);
    bool ready = false;
    listener->setStateHandler([&](const ListenerState &state) {
        if (state.kind != ListenerState::Kind::ready)
            return;
        ready = true;
        listener.reset();
    });
    listener->start();
    QTRY_VERIFY_WITH_TIMEOUT(ready, timeoutMs);
    QVERIFY(!listener);
}

QTEST_GUILESS_MAIN(TestRealConnection)
#include "tst_realconnection.moc"
