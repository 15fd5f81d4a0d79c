// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingQR.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

const PairingQR studio{.version = 1,
                       .hostID = u"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B"_s,
                       .name = u"Studio"_s,
                       .code = u"ABCD-EFGH-JK23"_s};

QString linkTo(const QByteArray &json)
{
    return pairingLinkPrefix.toString() + QString::fromLatin1(json.toBase64());
}

} // namespace

class TestPairingQR : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheExactLink();
    void roundTripsNames_data();
    void roundTripsNames();
    void refusesBrokenLinks_data();
    void refusesBrokenLinks();
    void hasNoLinkForUnencodableText();
    void comparesAllFourFields();
};

void TestPairingQR::buildsTheExactLink()
{
    QCOMPARE(pairingLink(studio),
             u"pellomark-pair:eyJjb2RlIjoiQUJDRC1FRkdILUpLMjMiLCJob3N0SUQiOiIwRjZENEMyQS0xQjNFLTRENUYtOEE5Qi0wQzFEMkUz"
             u"RjRBNUIiLCJuYW1lIjoiU3R1ZGlvIiwidmVyc2lvbiI6MX0="_s);
}

void TestPairingQR::roundTripsNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expectedJsonName");

    QTest::newRow("quotation marks and backslash")
        << u"Ada’s \"Mac\" \\ mini"_s << QByteArray(R"("Ada’s \"Mac\" \\ mini")");
    QTest::newRow("non-ASCII letters") << u"Bürorechner Ærø Łódź 東京"_s
                                       << QByteArray(R"("Bürorechner Ærø Łódź 東京")");
    QTest::newRow("long enough for Base64 to wrap elsewhere") << QString(300, u'x') << '"' + QByteArray(300, 'x') + '"';
}

void TestPairingQR::roundTripsNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expectedJsonName);

    PairingQR payload = studio;
    payload.name = name;
    const std::optional<QString> link = pairingLink(payload);
    QVERIFY(link);
    QVERIFY(link->startsWith(u"pellomark-pair:"_s));
    QVERIFY(!link->contains(u'\n'));

    const QByteArray json = QByteArray::fromBase64(link->sliced(15).toLatin1());
    QCOMPARE(json, "{\"code\":\"ABCD-EFGH-JK23\",\"hostID\":\"0F6D4C2A-1B3E-4D5F-8A9B-0C1D2E3F4A5B\",\"name\":" +
                       expectedJsonName + ",\"version\":1}");
    const Result<PairingQR, PairingLinkFailure> decoded = decodePairingLink(*link);
    QVERIFY(decoded);
    QCOMPARE(decoded.value().name, name);
    QVERIFY(decoded.value() == payload);
}

void TestPairingQR::refusesBrokenLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<PairingLinkFailure>("expected");

    const QByteArray valid = studio.encode().value();
    QTest::newRow("no prefix") << QString::fromLatin1(valid.toBase64()) << PairingLinkFailure::wrongPrefix;
    QTest::newRow("prefix in capitals") << u"PELLOMARK-PAIR:"_s + QString::fromLatin1(valid.toBase64())
                                        << PairingLinkFailure::wrongPrefix;
    QTest::newRow("prefix with slashes") << u"pellomark-pair://"_s + QString::fromLatin1(valid.toBase64())
                                         << PairingLinkFailure::invalidBase64;
    QTest::newRow("empty text") << QString() << PairingLinkFailure::wrongPrefix;
    QTest::newRow("characters outside Base64") << u"pellomark-pair:eyJj*b2Rl"_s << PairingLinkFailure::invalidBase64;
    QTest::newRow("non-ASCII character") << u"pellomark-pair:eyJjb2Rl€"_s << PairingLinkFailure::invalidBase64;
    QTest::newRow("Base64 of an array") << linkTo("[]") << PairingLinkFailure::invalidPayload;
    QTest::newRow("Base64 of text that is not JSON") << linkTo("pairing") << PairingLinkFailure::invalidPayload;
    QTest::newRow("nothing after the prefix") << u"pellomark-pair:"_s << PairingLinkFailure::invalidPayload;

    for (const char *key : {"code", "hostID", "name", "version"}) {
        QJsonObject object = QJsonDocument::fromJson(valid).object();
        object.remove(QLatin1StringView(key));
        QTest::addRow("without %s", key) << linkTo(QJsonDocument(object).toJson(QJsonDocument::Compact))
                                         << PairingLinkFailure::invalidPayload;
    }
    QTest::newRow("version as a string") << linkTo(R"({"code":"ABCD-EFGH-JK23","hostID":"H","name":"N","version":"1"})")
                                         << PairingLinkFailure::invalidPayload;
}

void TestPairingQR::refusesBrokenLinks()
{
    QFETCH(QString, link);
    QFETCH(PairingLinkFailure, expected);
    const Result<PairingQR, PairingLinkFailure> decoded = decodePairingLink(link);
    QVERIFY(!decoded);
    QCOMPARE(decoded.failure(), expected);
}

void TestPairingQR::hasNoLinkForUnencodableText()
{
    PairingQR payload = studio;
    payload.name = u"Desk "_s + QChar(0xDC00);
    QCOMPARE(pairingLink(payload), std::nullopt);
}

void TestPairingQR::comparesAllFourFields()
{
    PairingQR other = studio;
    QVERIFY(other == studio);
    other.name = u"Studio 2"_s;
    QVERIFY(!(other == studio));
    for (auto change : {+[](PairingQR &p) { p.version = 2; }, +[](PairingQR &p) { p.hostID += u'X'; },
                        +[](PairingQR &p) { p.code = u"ABCD-EFGH-JK24"_s; }}) {
        PairingQR changed = studio;
        change(changed);
        QVERIFY(!(changed == studio));
    }
}

QTEST_APPLESS_MAIN(TestPairingQR)
#include "tst_pairingqr.moc"
