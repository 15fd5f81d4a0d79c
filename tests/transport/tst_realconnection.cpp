// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// PeerConnection and the Qt Network backend over real TLS sockets on loopback.
#include "client/ClientTLS.h"
#include "tests/transport/FakeNetwork.h"
#include "tests/transport/LoopbackHost.h"

#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// One connection straight from the backend, started, for tests that ask it what it knows.
struct Backend {
    QtNetworkListener listener{makeTLSParameters(code), QHostAddress::LocalHost};
    std::unique_ptr<NetworkConnection> accepted;
    QList<ConnectionState::Kind> states;

    Backend()
    {
        listener.setNewConnectionHandler([this](std::unique_ptr<NetworkConnection> connection) {
            accepted = std::move(connection);
            accepted->setStateHandler([this](const ConnectionState &state) { states.append(state.kind); });
            accepted->start();
        });
        listener.start();
    }

    [[nodiscard]] quint16 port() const { return listener.port(); }
    [[nodiscard]] bool waitListening() const
    {
        return QTest::qWaitFor([this] { return port() != 0; }, timeoutMs);
    }
    [[nodiscard]] bool waitReady()
    {
        return QTest::qWaitFor([this] { return states.contains(ConnectionState::Kind::ready); }, timeoutMs);
    }
};

// A TCP peer on a bare descriptor, without Qt: it reads only when the test says so.
class RawPeer {
public:
    explicit RawPeer(quint16 port) : m_descriptor(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    ~RawPeer() { ::close(m_descriptor); }

    [[nodiscard]] bool isConnected() const { return m_connected; }
    [[nodiscard]] bool write(const QByteArray &bytes) const
    {
        return ::send(m_descriptor, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Asks the kernel, so nothing is read.
    [[nodiscard]] bool hasHostClosed() const
    {
        pollfd polled{.fd = m_descriptor, .events = POLLRDHUP, .revents = 0};
        return ::poll(&polled, 1, 0) == 1 && (polled.revents & POLLRDHUP) != 0;
    }
    // Everything the host sent before it closed.
    [[nodiscard]] QByteArray readToEnd() const
    {
        QByteArray bytes;
        char chunk[4096];
        ssize_t length = 0;
        while ((length = ::recv(m_descriptor, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
            bytes.append(chunk, length);
        return bytes;
    }

private:
    int m_descriptor;
    bool m_connected = false;
};

// Waits without running the event loop, so the host's Qt side learns nothing meanwhile.
template <typename Condition>
bool waitWithoutEvents(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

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
    void failedHandshakeAlertsAPeerThatNeverReads();
    void queuedBytesUntilThePhoneReads();
    void peerEndSeenBeforeAnyRead_data();
    void peerEndSeenBeforeAnyRead();
    void firstByteCountsAsReceived();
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

    // The phone's own side of the handshake ends a moment later; what it writes before that and
    // closes on at once could be dropped on its side.
    QVERIFY(phone.waitEncrypted());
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

void TestRealConnection::failedHandshakeAlertsAPeerThatNeverReads()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    RawPeer peer(host.port());
    QVERIFY(peer.isConnected());
    // A handshake record holding a client hello with an empty body.
    QVERIFY(peer.write(QByteArray::fromHex("160303000401000000")));
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::connectionFailed.toString()},
                              timeoutMs);
    // The host lets go although the peer has read nothing, and what it left behind is an alert
    // record (content type 21), not a bare close.
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasHostClosed(), timeoutMs);
    const QByteArray answer = peer.readToEnd();
    QVERIFY2(answer.startsWith("\x15\x03"), answer.toHex().constData());
}

void TestRealConnection::queuedBytesUntilThePhoneReads()
{
    Backend backend;
    QVERIFY(backend.waitListening());
    Phone phone(backend.port());
    QVERIFY(phone.waitEncrypted());
    QVERIFY(backend.waitReady());
    NetworkConnection &connection = *backend.accepted;
    QCOMPARE(connection.queuedByteCount(), 0);

    // The phone stops reading, so what the kernel cannot take stays queued on the host.
    QObject::disconnect(&phone.socket, &QSslSocket::readyRead, nullptr, nullptr);
    phone.socket.setReadBufferSize(1);
    const QByteArray frame(qsizetype(16) * 1024 * 1024, 'q');
    int completed = 0;
    const auto send = [&] {
        connection.send(frame, [&](const std::optional<NetworkError> &error) {
            QVERIFY(!error);
            ++completed;
        });
    };
    send();
    QVERIFY(connection.queuedByteCount() >= frame.size());
    QTest::qWait(200);
    // The send may have completed meanwhile: Qt reports bytes written once they are encrypted.
    QVERIFY2(connection.queuedByteCount() > frame.size() / 4,
             QByteArray::number(connection.queuedByteCount()).constData());

    // Once the phone reads, the queue drains.
    QObject::connect(&phone.socket, &QSslSocket::readyRead, &phone.socket,
                     [&phone] { phone.received += phone.socket.readAll(); });
    phone.socket.setReadBufferSize(0);
    phone.received += phone.socket.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(phone.received.size(), frame.size(), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(connection.queuedByteCount(), 0, timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(completed, 1, timeoutMs);

    // Stalled again, then cancelled: nothing counts as queued on a connection that has ended.
    QObject::disconnect(&phone.socket, &QSslSocket::readyRead, nullptr, nullptr);
    phone.socket.setReadBufferSize(1);
    // Its completion may report the cancel; only the count is of interest here.
    connection.send(frame, [](const std::optional<NetworkError> &) {});
    // Checked at once: how much the kernel takes meanwhile depends on the machine's load.
    QVERIFY(connection.queuedByteCount() >= frame.size());
    connection.cancel();
    QCOMPARE(connection.queuedByteCount(), 0);
}

void TestRealConnection::peerEndSeenBeforeAnyRead_data()
{
    QTest::addColumn<bool>("closeWholeSocket");
    QTest::newRow("phone shuts its sending side") << false;
    QTest::newRow("phone closes its socket") << true;
}

void TestRealConnection::peerEndSeenBeforeAnyRead()
{
    QFETCH(bool, closeWholeSocket);

    Backend backend;
    QVERIFY(backend.waitListening());
    Phone phone(backend.port());
    QVERIFY(phone.waitEncrypted());
    QVERIFY(backend.waitReady());
    NetworkConnection &connection = *backend.accepted;
    std::optional<ReceivedContent> received;
    connection.receive(1, 65536, [&](ReceivedContent content) { received = std::move(content); });
    QTest::qWait(20);
    QVERIFY(!connection.hasPeerEnded());

    if (closeWholeSocket)
        phone.socket.abort();
    else
        QCOMPARE(::shutdown(int(phone.socket.socketDescriptor()), SHUT_WR), 0);
    // No event runs, so neither Qt nor the pending read can have heard of it yet.
    QVERIFY(waitWithoutEvents([&] { return connection.hasPeerEnded(); }));
    QVERIFY(!received);
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), timeoutMs);
    QVERIFY(received->isComplete || received->error);
    QVERIFY(connection.hasPeerEnded());
}

void TestRealConnection::firstByteCountsAsReceived()
{
    Backend backend;
    QVERIFY(backend.waitListening());
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, backend.port());
    QTRY_VERIFY_WITH_TIMEOUT(backend.accepted != nullptr, timeoutMs);
    NetworkConnection &connection = *backend.accepted;
    QTest::qWait(50);
    QVERIFY(!connection.hasReceivedBytes());

    // Half a record header: the TLS layer takes it in and has nothing to answer yet.
    peer.write("\x16");
    QTRY_VERIFY_WITH_TIMEOUT(connection.hasReceivedBytes(), timeoutMs);
    connection.cancel();
    QVERIFY(connection.hasReceivedBytes());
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
