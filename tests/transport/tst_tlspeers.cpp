// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The host's TLS settings against two TLS stacks that are not ours.
#include "tests/transport/ChildProcess.h"
#include "tests/transport/LoopbackHost.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace Qt::StringLiterals;

namespace {

const QString code = u"ABCD-EFGH-JKLM"_s;
const QString otherCode = u"ABCD-EFGH-JKLN"_s;
const QByteArray probePayload = "tarnwick echo probe";

constexpr int peerTimeoutMs = 10'000;

// The key as a phone computes it from the documented label, not with our own derivation.
QString keyHex(const QString &pairingCode)
{
    QByteArray normalised = pairingCode.toUtf8().toUpper();
    normalised.replace('-', QByteArray());
    return QString::fromLatin1(
        QCryptographicHash::hash("tarnwick-psk-label-v1" + normalised, QCryptographicHash::Sha256).toHex());
}

QStringList openssl(quint16 port, const QStringList &options)
{
    return QStringList{u"s_client"_s, u"-connect"_s, u"127.0.0.1:%1"_s.arg(port), u"-nocommands"_s} + options;
}

QStringList gnutls(quint16 port, const QString &identity, const QString &key, const QString &priority)
{
    return {u"--pskusername"_s, identity, u"--pskkey"_s,         key,           u"--priority"_s,
            priority,           u"-p"_s,  QString::number(port), u"127.0.0.1"_s};
}

const QString gnutlsPriority = u"NONE:+VERS-TLS1.2:+PSK:+AES-128-GCM:+AEAD:+SIGN-ALL"_s;

// The key options of s_client; the TLS version and suite are the row's.
QStringList opensslKey(const QString &identity, const QString &key)
{
    return {u"-psk_identity"_s, identity, u"-psk"_s, key};
}

} // namespace

class TestTLSPeers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void peers_data();
    void peers();
    void everyConnectionIsAFullHandshake();
};

void TestTLSPeers::peers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<std::function<QStringList(quint16)>>("arguments");
    QTest::addColumn<bool>("expectConnected");
    // The TLS alert a refused peer must have received, 0 for a peer that gets in.
    QTest::addColumn<int>("expectedAlert");

    const QString id = u"Sqocvonhi-c7"_s;
    const QString key = keyHex(code);
    const QString wrongKey = keyHex(otherCode);
    const QStringList tls12 = {u"-tls1_2"_s, u"-cipher"_s, u"PSK-AES128-GCM-SHA256"_s};
    using Arguments = std::function<QStringList(quint16)>;

    QTest::newRow("openssl, right code") << u"openssl"_s << Arguments([=](quint16 port) {
        return openssl(port, tls12 + opensslKey(id, key));
    }) << true << 0;
    QTest::newRow("gnutls, right code") << u"gnutls-cli"_s << Arguments([=](quint16 port) {
        return gnutls(port, id, key, gnutlsPriority);
    }) << true << 0;
    QTest::newRow("openssl, wrong code") << u"openssl"_s << Arguments([=](quint16 port) {
        return openssl(port, tls12 + opensslKey(id, wrongKey));
    }) << false << 20;
    QTest::newRow("gnutls, wrong code") << u"gnutls-cli"_s << Arguments([=](quint16 port) {
        return gnutls(port, id, wrongKey, gnutlsPriority);
    }) << false << 20;
    // The right key under another name: only the identity check can refuse it.
    QTest::newRow("openssl, wrong identity") << u"openssl"_s << Arguments([=](quint16 port) {
        return openssl(port, tls12 + opensslKey(u"Sqocvonhi-c8"_s, key));
    }) << false << 115;
    QTest::newRow("gnutls, wrong identity") << u"gnutls-cli"_s << Arguments([=](quint16 port) {
        return gnutls(port, u"sqocvonhi-c7"_s, key, gnutlsPriority);
    }) << false << 115;
    QTest::newRow("openssl, TLS 1.3 only") << u"openssl"_s << Arguments([=](quint16 port) {
        return openssl(port, QStringList{u"-tls1_3"_s} + opensslKey(id, key));
    }) << false << 70;
    QTest::newRow("gnutls, TLS 1.3 only") << u"gnutls-cli"_s << Arguments([=](quint16 port) {
        return gnutls(port, id, key, u"NONE:+VERS-TLS1.3:+PSK:+AES-128-GCM:+AEAD:+SIGN-ALL:+GROUP-ALL"_s);
    }) << false << 70;
    QTest::newRow("openssl, without suite 0x00A8") << u"openssl"_s << Arguments([=](quint16 port) {
        return openssl(port, QStringList{u"-tls1_2"_s, u"-cipher"_s, u"PSK-AES256-GCM-SHA384:PSK-AES128-CBC-SHA"_s} +
                                 opensslKey(id, key));
    }) << false << 40;
    QTest::newRow("gnutls, without suite 0x00A8") << u"gnutls-cli"_s << Arguments([=](quint16 port) {
        return gnutls(port, id, key, u"NONE:+VERS-TLS1.2:+PSK:+AES-256-GCM:+AES-128-CBC:+AEAD:+SHA1:+SIGN-ALL"_s);
    }) << false << 40;
}

void TestTLSPeers::peers()
{
    QFETCH(QString, program);
    QFETCH(std::function<QStringList(quint16)>, arguments);
    QFETCH(bool, expectConnected);
    QFETCH(int, expectedAlert);

    LoopbackHost host(code);
    QVERIFY(host.start());
    ChildProcess peer(program, arguments(host.port()));
    const QByteArray probe = encodePacket(PacketKind::hello, probePayload);
    peer.write(probe);

    if (expectConnected) {
        // The packet came back through the host: the handshake worked and data flows both ways.
        QTRY_VERIFY_WITH_TIMEOUT(peer.output().contains(probe), peerTimeoutMs);
        QCOMPARE(host.peers.size(), std::size_t(1));
        QCOMPARE(host.peers.front()->readyCount, 1);
        QCOMPARE(host.peers.front()->packets, QList<Packet>({{PacketKind::hello, probePayload}}));
        host.peers.front()->connection->close(u"Sharing stopped on the Mac."_s);
        QVERIFY2(peer.waitForExit(peerTimeoutMs), peer.errors().constData());
        QCOMPARE(host.peers.front()->closes, QStringList{u"Sharing stopped on the Mac."_s});
        return;
    }

    QVERIFY2(peer.waitForExit(peerTimeoutMs), "the peer kept running after a failed handshake");
    QVERIFY2(peer.exitCode() != 0, peer.output().constData());
    QVERIFY(!peer.output().contains(probe));
    // The refusal is the TLS library's own alert, not a bare close of the socket.
    const QByteArray said = peer.output() + peer.errors();
    const QByteArray alert = program == u"openssl"_s ? "SSL alert number " + QByteArray::number(expectedAlert)
                                                     : "Received alert [" + QByteArray::number(expectedAlert) + ']';
    QVERIFY2(said.contains(alert), said.constData());
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.size(), std::size_t(1), peerTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(host.peers.front()->closes, QStringList{closeMessage::connectionFailed.toString()},
                              peerTimeoutMs);
    QCOMPARE(host.peers.front()->readyCount, 0);
    QVERIFY(host.peers.front()->packets.isEmpty());
}

void TestTLSPeers::everyConnectionIsAFullHandshake()
{
    LoopbackHost host(code);
    QVERIFY(host.start());
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString sessionFile = directory.filePath(u"session.pem"_s);
    const QStringList options = QStringList{u"-tls1_2"_s, u"-cipher"_s, u"PSK-AES128-GCM-SHA256"_s, u"-ign_eof"_s} +
                                opensslKey(u"Sqocvonhi-c7"_s, keyHex(code));
    const QByteArray probe = encodePacket(PacketKind::hello, probePayload);

    const auto runOnce = [&](const QStringList &sessionOptions) -> QByteArray {
        ChildProcess peer(u"openssl"_s, openssl(host.port(), options + sessionOptions));
        peer.write(probe);
        if (!QTest::qWaitFor([&] { return peer.output().contains(probe); }, peerTimeoutMs))
            return "no echo: " + peer.output() + peer.errors();
        host.peers.back()->connection->close(u"Sharing stopped on the Mac."_s);
        if (!peer.waitForExit(peerTimeoutMs))
            return "did not end: " + peer.output();
        return peer.output();
    };

    const QByteArray first = runOnce({u"-sess_out"_s, sessionFile});
    QVERIFY2(first.contains("New, TLSv1.2, Cipher is PSK-AES128-GCM-SHA256"), first.constData());
    QVERIFY2(!first.contains("TLS session ticket lifetime hint"), first.constData());

    ChildProcess describe(u"openssl"_s, {u"sess_id"_s, u"-in"_s, sessionFile, u"-noout"_s, u"-text"_s});
    QVERIFY(describe.waitForExit(peerTimeoutMs));
    QCOMPARE(describe.exitCode(), 0);
    QVERIFY2(!describe.output().contains("TLS session ticket:"), describe.output().constData());

    const QByteArray second = runOnce({u"-sess_in"_s, sessionFile});
    QVERIFY2(second.contains("New, TLSv1.2, Cipher is PSK-AES128-GCM-SHA256"), second.constData());
    QVERIFY2(!second.contains("Reused,"), second.constData());
    QCOMPARE(host.peers.size(), std::size_t(2));
    QCOMPARE(host.peers.back()->readyCount, 1);
}

QTEST_GUILESS_MAIN(TestTLSPeers)
#include "tst_tlspeers.moc"
