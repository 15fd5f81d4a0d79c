// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PreSharedKey.h"
#include "Tarnwick/transport/TLSParameters.h"

#include <QSslCipher>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

class TestTLSParameters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyLabelIsTheDocumentedBytes();
    void derivesDocumentedKey_data();
    void derivesDocumentedKey();
    void differentCodesShareOnlyTheIdentity();
    void settings();
};

void TestTLSParameters::keyLabelIsTheDocumentedBytes()
{
    QCOMPARE(keyLabel.toByteArray().toHex(), QByteArray("7461726e7769636b2d70736b2d6c6162656c2d7631"));
    QCOMPARE(pskIdentity.toByteArray(), QByteArray("Sqocvonhi-c7"));
}

void TestTLSParameters::derivesDocumentedKey_data()
{
    QTest::addColumn<QString>("typedCode");
    QTest::addColumn<QByteArray>("expectedKeyHex");

    // SHA-256 of "tarnwick-psk-label-v1ABCDEFGHJKLM", computed with another tool; the protocol
    // document gives the same vector.
    const QByteArray abc = "7c70ad0457e56cd7059920c6676d70d4e2e154437608f390077c2511f19714dc";
    QTest::newRow("display form") << u"ABCD-EFGH-JKLM"_s << abc;
    QTest::newRow("normalised form") << u"ABCDEFGHJKLM"_s << abc;
    QTest::newRow("lower case with spaces") << u"abcd efgh jklm"_s << abc;
    QTest::newRow("tabs and line breaks") << u"\tAbCd-\r\nefGH\n-jklm "_s << abc;
    QTest::newRow("another code") << u"7KQ2-M9XP-HT4R"_s
                                  << QByteArray("a634efe3c4773892e4996f878584b3f896166b7aed20ebdf9242cbcacc6150ba");
}

void TestTLSParameters::derivesDocumentedKey()
{
    QFETCH(QString, typedCode);
    QFETCH(QByteArray, expectedKeyHex);

    const QByteArray key = makeTLSParameters(typedCode).preSharedKey;
    QCOMPARE(key.size(), preSharedKeyLength);
    QCOMPARE(key.toHex(), expectedKeyHex);
}

void TestTLSParameters::differentCodesShareOnlyTheIdentity()
{
    const TLSParameters first = makeTLSParameters(u"ABCD-EFGH-JKLM"_s);
    const TLSParameters second = makeTLSParameters(u"ABCD-EFGH-JKLN"_s);
    QVERIFY(first.preSharedKey != second.preSharedKey);
    QCOMPARE(first.identity, second.identity);
    QCOMPARE(first.identity, QByteArray("Sqocvonhi-c7"));
}

void TestTLSParameters::settings()
{
    const TLSParameters parameters = makeTLSParameters(u"ABCD-EFGH-JKLM"_s);
    const QSslConfiguration &configuration = parameters.configuration;
    QCOMPARE(configuration.protocol(), QSsl::TlsV1_2);
    QCOMPARE(configuration.ciphers().size(), 1);
    const QSslCipher cipher = configuration.ciphers().constFirst();
    QVERIFY2(!cipher.isNull(), "the TLS backend does not know the PSK suite");
    QCOMPARE(cipher.name(), u"PSK-AES128-GCM-SHA256"_s);
    QCOMPARE(cipher.protocol(), QSsl::TlsV1_2);
    QVERIFY(configuration.testSslOption(QSsl::SslOptionDisableSessionTickets));
    QVERIFY(configuration.testSslOption(QSsl::SslOptionDisableSessionSharing));
    QVERIFY(configuration.testSslOption(QSsl::SslOptionDisableSessionPersistence));
    QVERIFY(configuration.localCertificate().isNull());
    QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyNone);
    QVERIFY(parameters.noDelay);
}

QTEST_GUILESS_MAIN(TestTLSParameters)
#include "tst_tlsparameters.moc"
