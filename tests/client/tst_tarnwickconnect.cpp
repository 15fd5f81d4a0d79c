// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// tarnwick-connect as a person runs it: against an independent TLS-PSK server and against our host.
#include "tests/transport/ChildProcess.h"
#include "tests/transport/LoopbackHost.h"

#include "Tarnwick/pairing/PairingQR.h"
#include "Tarnwick/protocol/Messages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

const QString program = QStringLiteral(TARNWICK_CONNECT_PATH);
const QString code = u"ABCD-EFGH-JKLM"_s;
const QString hostID = u"0A1B2C3D-0000-4000-8000-000000000001"_s;
constexpr int timeoutMs = 15'000;

QByteArray hostHello(qint64 version = 1)
{
    return DesktopHello{.version = version,
                        .name = u"Desk One"_s,
                        .width = 1920,
                        .height = 1080,
                        .hostID = hostID,
                        .supportsKeyboard = true}
        .encode()
        .value();
}

QByteArray hostStatus(qint64 receivedInputCount)
{
    return HostControlStatus{
        .inputAllowed = true, .receivedInputCount = receivedInputCount, .permissionName = u"Accessibility"_s}
        .encode()
        .value();
}

QString keyHex(const QString &pairingCode)
{
    QByteArray normalised = pairingCode.toUtf8().toUpper();
    normalised.replace('-', QByteArray());
    return QString::fromLatin1(
        QCryptographicHash::hash("tarnwick-psk-label-v1" + normalised, QCryptographicHash::Sha256).toHex());
}

// openssl s_server as a host that is not ours: sends `stream` to the first client that connects.
struct IndependentHost {
    ChildProcess server;
    quint16 port = 0;

    IndependentHost(const QString &pairingCode, const QByteArray &stream)
        : server(u"openssl"_s, {u"s_server"_s, u"-accept"_s, u"127.0.0.1:0"_s, u"-nocert"_s, u"-psk"_s,
                                keyHex(pairingCode), u"-psk_identity"_s, u"Sqocvonhi-c7"_s, u"-tls1_2"_s, u"-cipher"_s,
                                u"PSK-AES128-GCM-SHA256"_s, u"-ign_eof"_s, u"-naccept"_s, u"1"_s})
    {
        server.write(stream);
    }

    [[nodiscard]] bool waitListening()
    {
        if (!QTest::qWaitFor([this] { return server.output().contains("ACCEPT 127.0.0.1:"); }, timeoutMs))
            return false;
        const QByteArray output = server.output();
        const qsizetype start = output.indexOf("ACCEPT 127.0.0.1:") + 17;
        port = quint16(output.mid(start, output.indexOf('\n', start) - start).toUInt());
        return port != 0;
    }
};

QByteArray independentStream(const QList<QByteArray> &frames, qint64 helloVersion = 1)
{
    QByteArray stream =
        encodePacket(PacketKind::hello, hostHello(helloVersion)) + encodePacket(PacketKind::status, hostStatus(0));
    for (const QByteArray &frame : frames)
        stream += encodePacket(PacketKind::frame, frame);
    return stream;
}

QList<QJsonObject> jsonLines(const QByteArray &output)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

QStringList connectArguments(quint16 port, const QStringList &more)
{
    return QStringList{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(port)} + more;
}

} // namespace

class TestTarnwickConnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void receivesFromIndependentHost();
    void readsCodeFromStandardInput();
    void failures_data();
    void failures();
    void usageErrors_data();
    void usageErrors();
    void sessionWithOurHost();
    void withheldAcknowledgements();
    void hostClosingEarlyIsAnError();
    void wrongCodeAgainstOurHost();
};

void TestTarnwickConnect::receivesFromIndependentHost()
{
    const QList<QByteArray> frames{"\xff\xd8 first frame \xff\xd9", "\xff\xd8 second \xff\xd9"};
    IndependentHost host(code, independentStream(frames));
    QVERIFY(host.waitListening());
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString saveDirectory = directory.filePath(u"frames"_s);

    ChildProcess connect(program, connectArguments(host.port, {u"--code"_s, u"abcd efgh jklm"_s, u"--frames"_s, u"2"_s,
                                                               u"--save"_s, saveDirectory}));
    QVERIFY2(connect.waitForExit(timeoutMs), connect.errors().constData());
    QVERIFY2(connect.exitCode() == 0, connect.errors().constData());

    const QList<QJsonObject> lines = jsonLines(connect.output());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).value("hello"_L1).toObject().value("hostID"_L1).toString(), hostID);
    QCOMPARE(lines.at(1).value("status"_L1).toObject().value("permissionName"_L1).toString(), u"Accessibility"_s);
    const QJsonObject summary = lines.at(2).value("summary"_L1).toObject();
    QCOMPARE(summary.value("frames"_L1).toInt(), 2);
    QCOMPARE(summary.value("bytes"_L1).toInt(), frames.at(0).size() + frames.at(1).size());
    QVERIFY(summary.contains("ackMedianMs"_L1) && summary.contains("ackP95Ms"_L1));
    QVERIFY(summary.contains("framesPerSecond"_L1));

    QFile first(QDir(saveDirectory).filePath(u"frame-000001.jpg"_s));
    QFile second(QDir(saveDirectory).filePath(u"frame-000002.jpg"_s));
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), frames.at(0));
    QCOMPARE(second.readAll(), frames.at(1));
}

void TestTarnwickConnect::readsCodeFromStandardInput()
{
    IndependentHost host(code, independentStream({}));
    QVERIFY(host.waitListening());
    // The code stays out of the process list.
    ChildProcess connect(program, connectArguments(host.port, {u"--code"_s, u"-"_s, u"--frames"_s, u"0"_s}));
    connect.write(code.toUtf8() + '\n');
    connect.closeInput();
    QVERIFY(connect.waitForExit(timeoutMs));
    QVERIFY2(connect.exitCode() == 0, connect.errors().constData());
    QVERIFY(connect.output().startsWith("{\"hello\":"));
}

void TestTarnwickConnect::failures_data()
{
    QTest::addColumn<QString>("hostCode");
    QTest::addColumn<qint64>("helloVersion");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QByteArray>("expectedError");

    const QString link = *pairingLink({.version = 1, .hostID = u"SOMEONE-ELSE"_s, .name = u"Desk"_s, .code = code});
    QTest::newRow("wrong code") << u"ABCD-EFGH-JKLN"_s << qint64(1) << QStringList{u"--code"_s, code} << 4
                                << QByteArray("Check the pairing code");
    QTest::newRow("host speaks version 2")
        << code << qint64(2) << QStringList{u"--code"_s, code} << 5 << QByteArray("protocol version 2");
    QTest::newRow("host is not the one in the link")
        << code << qint64(1) << QStringList{u"--link"_s, link} << 5 << QByteArray("SOMEONE-ELSE");
}

void TestTarnwickConnect::failures()
{
    QFETCH(QString, hostCode);
    QFETCH(qint64, helloVersion);
    QFETCH(QStringList, arguments);
    QFETCH(int, expectedExit);
    QFETCH(QByteArray, expectedError);

    IndependentHost host(hostCode, independentStream({"frame"}, helloVersion));
    QVERIFY(host.waitListening());
    ChildProcess connect(program, connectArguments(host.port, arguments + QStringList{u"--frames"_s, u"1"_s}));
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), expectedExit);
    QVERIFY2(connect.errors().contains(expectedError), connect.errors().constData());
    QVERIFY(!connect.output().contains("\"frames\":1"));
}

void TestTarnwickConnect::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QByteArray>("expectedError");

    // Port 1 is never ours: what matters is that nothing is listening there.
    const QStringList target{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"1"_s};
    QTest::newRow("unreachable host") << target + QStringList{u"--code"_s, code} << 3 << QByteArray("Couldn’t reach");
    QTest::newRow("no code or link") << target << 2 << QByteArray("--code or --link");
    QTest::newRow("code and link") << target + QStringList{u"--code"_s, code, u"--link"_s, u"x"_s} << 2
                                   << QByteArray("--code or --link");
    QTest::newRow("code with a letter O")
        << target + QStringList{u"--code"_s, u"ABCD-EFGH-JKLO"_s} << 2 << QByteArray("pairing code");
    QTest::newRow("not a pairing link") << target + QStringList{u"--link"_s, u"https://example.invalid"_s} << 2
                                        << QByteArray("pairing link");
    QTest::newRow("bad input") << target + QStringList{u"--code"_s, code, u"--input"_s, u"move:1"_s} << 2
                               << QByteArray("two numbers");
    QTest::newRow("no host") << QStringList{u"--port"_s, u"1"_s, u"--code"_s, code} << 2 << QByteArray("--host");
    const QString link = *pairingLink({.version = 1, .hostID = hostID, .name = u"Desk"_s, .code = code});
    QTest::newRow("discover without a link")
        << QStringList{u"--discover"_s, u"--code"_s, code} << 2 << QByteArray("--discover needs --link");
    QTest::newRow("discover with a host and port")
        << target + QStringList{u"--discover"_s, u"--link"_s, link} << 2 << QByteArray("leave out --host and --port");
    QTest::newRow("discover with a port") << QStringList{u"--discover"_s, u"--port"_s, u"1"_s, u"--link"_s, link} << 2
                                          << QByteArray("leave out --host and --port");
}

void TestTarnwickConnect::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, expectedExit);
    QFETCH(QByteArray, expectedError);

    ChildProcess connect(program, arguments);
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), expectedExit);
    QVERIFY2(connect.errors().contains(expectedError), connect.errors().constData());
    QVERIFY(connect.output().isEmpty());
}

void TestTarnwickConnect::sessionWithOurHost()
{
    LoopbackHost host(code);
    int acknowledgements = 0;
    QList<RemoteInput> inputs;
    QList<DesktopHello> phoneHellos;
    host.onReady = [](LoopbackHost::Peer &peer) {
        peer.connection->send(PacketKind::hello, hostHello());
        peer.connection->send(PacketKind::status, hostStatus(0));
    };
    // Paced as the host paces: the next frame only after the last one was acknowledged.
    host.onPacket = [&](LoopbackHost::Peer &peer, const Packet &packet) {
        if (packet.kind == PacketKind::hello) {
            phoneHellos.append(DesktopHello::decode(packet.payload).value_or(DesktopHello()));
            peer.connection->send(PacketKind::frame, "frame 1");
        } else if (packet.kind == PacketKind::frameAcknowledgement) {
            ++acknowledgements;
            peer.connection->send(PacketKind::frame, "frame " + QByteArray::number(acknowledgements + 1));
        } else if (packet.kind == PacketKind::input) {
            inputs.append(RemoteInput::decode(packet.payload).value_or(RemoteInput()));
            peer.connection->send(PacketKind::status, hostStatus(inputs.size()));
        }
    };
    QVERIFY(host.start());

    ChildProcess connect(program,
                         connectArguments(host.port(), {u"--code"_s, code, u"--frames"_s, u"3"_s, u"--name"_s,
                                                        u"Test Phone"_s, u"--ack-delay"_s, u"20"_s, u"--input"_s,
                                                        u"move:10,-5"_s, u"--input"_s, u"key:0:command,shift"_s}));
    QVERIFY2(connect.waitForExit(timeoutMs), connect.errors().constData());
    QVERIFY2(connect.exitCode() == 0, connect.errors().constData());
    // The phone has gone, but its last packets may still be on their way to us: they are all read
    // once the host sees the close.
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::peerDisconnected.toString()},
                              timeoutMs);

    QCOMPARE(phoneHellos.size(), 1);
    QCOMPARE(phoneHellos.front().version, 1);
    QCOMPARE(phoneHellos.front().name, u"Test Phone"_s);
    QCOMPARE(inputs.size(), 2);
    QCOMPARE(inputs.at(0).action, RemoteInput::Action::move);
    QCOMPARE(inputs.at(0).x, 10.0);
    QCOMPARE(inputs.at(0).y, -5.0);
    QCOMPARE(inputs.at(1).keyCode, std::optional<quint16>(0));
    QCOMPARE(inputs.at(1).modifiers, std::optional(QList{KeyboardModifier::command, KeyboardModifier::shift}));
    QVERIFY(acknowledgements >= 3);

    const QJsonObject summary = jsonLines(connect.output()).constLast().value("summary"_L1).toObject();
    QVERIFY(summary.value("frames"_L1).toInt() >= 3);
    // Every acknowledgement waited the delay it was told to.
    QVERIFY2(summary.value("ackMedianMs"_L1).toDouble() >= 20.0, connect.output().constData());
}

void TestTarnwickConnect::withheldAcknowledgements()
{
    LoopbackHost host(code);
    int acknowledgements = 0;
    host.onReady = [](LoopbackHost::Peer &peer) {
        peer.connection->send(PacketKind::hello, hostHello());
        peer.connection->send(PacketKind::frame, "one");
        peer.connection->send(PacketKind::frame, "two");
    };
    host.onPacket = [&](LoopbackHost::Peer &, const Packet &packet) {
        if (packet.kind == PacketKind::frameAcknowledgement)
            ++acknowledgements;
    };
    QVERIFY(host.start());

    ChildProcess connect(program,
                         connectArguments(host.port(), {u"--code"_s, code, u"--frames"_s, u"2"_s, u"--no-ack"_s}));
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes.size(), 1, timeoutMs);
    QCOMPARE(acknowledgements, 0);
    const QJsonObject summary = jsonLines(connect.output()).constLast().value("summary"_L1).toObject();
    QCOMPARE(summary.value("frames"_L1).toInt(), 2);
    QVERIFY(!summary.contains("ackMedianMs"_L1));
}

void TestTarnwickConnect::hostClosingEarlyIsAnError()
{
    LoopbackHost host(code);
    host.onReady = [](LoopbackHost::Peer &peer) {
        peer.connection->send(PacketKind::hello, hostHello());
        peer.connection->send(PacketKind::frame, "only one");
    };
    host.onPacket = [](LoopbackHost::Peer &peer, const Packet &packet) {
        if (packet.kind == PacketKind::frameAcknowledgement)
            peer.connection->close(u"Sharing stopped on the Mac."_s);
    };
    QVERIFY(host.start());

    ChildProcess connect(program, connectArguments(host.port(), {u"--code"_s, code, u"--frames"_s, u"5"_s}));
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), 1);
    QVERIFY2(connect.errors().contains("after 1 of 5 frames"), connect.errors().constData());
    QVERIFY(connect.output().contains("\"frames\":1"));
}

void TestTarnwickConnect::wrongCodeAgainstOurHost()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    ChildProcess connect(program,
                         connectArguments(host.port(), {u"--code"_s, u"ABCD-EFGH-JKLN"_s, u"--frames"_s, u"1"_s}));
    QVERIFY(connect.waitForExit(timeoutMs));
    QCOMPARE(connect.exitCode(), 4);
    QVERIFY2(connect.errors().contains("Check the pairing code"), connect.errors().constData());
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::connectionFailed.toString()},
                              timeoutMs);
    QCOMPARE(host.peers.front()->readyCount, 0);
}

QTEST_GUILESS_MAIN(TestTarnwickConnect)
#include "tst_tarnwickconnect.moc"
