// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingCode.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace tarnwick;
using namespace Qt::StringLiterals;

class TestPairingCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generatesValidCodesInDisplayForm();
    void generatesFromTheWholeAlphabetEvenly();
    void normalizes_data();
    void normalizes();
    void normalizesIndependentlyOfLocale();
    void validates_data();
    void validates();
};

void TestPairingCode::generatesValidCodesInDisplayForm()
{
    const QRegularExpression displayForm(u"^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString code = generatePairingCode();
        QVERIFY2(displayForm.match(code).hasMatch(), qPrintable(code));
        QVERIFY2(isValidPairingCode(code), qPrintable(code));
        seen.insert(code);
    }
    QCOMPARE(seen.size(), 200); // 60 bits of randomness: a repeat here means no randomness at all
}

void TestPairingCode::generatesFromTheWholeAlphabetEvenly()
{
    QHash<QChar, int> counts;
    constexpr int codes = 2000; // 24,000 characters, 750 expected of each
    for (int i = 0; i < codes; ++i) {
        for (const QChar character : normalizePairingCode(generatePairingCode()))
            ++counts[character];
    }
    QCOMPARE(counts.size(), pairingCodeAlphabet.size());
    for (const QChar character : pairingCodeAlphabet) {
        // Seven standard deviations either side: a fair source never fails this, a skewed one does.
        QVERIFY2(counts.value(character) > 560 && counts.value(character) < 940,
                 qPrintable(u"%1 drawn %2 times"_s.arg(character).arg(counts.value(character))));
    }
}

void TestPairingCode::normalizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("display form") << u"ABCD-EFGH-JK23"_s << u"ABCDEFGHJK23"_s;
    QTest::newRow("lower case with spaces") << u"abcd efgh jk23"_s << u"ABCDEFGHJK23"_s;
    QTest::newRow("tabs and line breaks") << u"abcd\tefgh\r\njk23\n"_s << u"ABCDEFGHJK23"_s;
    QTest::newRow("Unicode white space") << u"\u00A0ABCD\u3000EFGH\u2028JK23\u205F"_s << u"ABCDEFGHJK23"_s;
    QTest::newRow("underscores and dots stay") << u"abcd_efgh.jk23"_s << u"ABCD_EFGH.JK23"_s;
    QTest::newRow("other dashes stay") << u"ABCD–EFGH—JK23"_s << u"ABCD–EFGH—JK23"_s;
    QTest::newRow("full upper-casing") << u"straße"_s << u"STRASSE"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestPairingCode::normalizes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizePairingCode(text), expected);
}

void TestPairingCode::normalizesIndependentlyOfLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString normalized = normalizePairingCode(u"mini"_s);
    QLocale::setDefault(previous);
    QCOMPARE(normalized, u"MINI"_s); // not the dotted capital İ of a Turkish locale
}

void TestPairingCode::validates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("display form") << u"ABCD-EFGH-JK23"_s << true;
    QTest::newRow("every alphabet character") << u"ABCDEFGHJKLM"_s << true;
    QTest::newRow("digits") << u"2345-6789-2345"_s << true;
    QTest::newRow("lower case with spaces") << u"  abcd efgh jk23 "_s << true;
    QTest::newRow("tabs and line breaks between groups") << u"ABCD\tEFGH\nJK23"_s << true;
    QTest::newRow("hyphens anywhere") << u"A-B-C-D-E-F-G-H-J-K-2-3"_s << true;
    QTest::newRow("eleven characters") << u"ABCD-EFGH-JK2"_s << false;
    QTest::newRow("thirteen characters") << u"ABCD-EFGH-JK234"_s << false;
    QTest::newRow("letter O") << u"ABCD-EFGH-JKO3"_s << false;
    QTest::newRow("letter I") << u"ABCD-EFGH-JKI3"_s << false;
    QTest::newRow("digit 0") << u"ABCD-EFGH-JK03"_s << false;
    QTest::newRow("digit 1") << u"ABCD-EFGH-JK13"_s << false;
    QTest::newRow("underscores as separators") << u"ABCD_EFGH_JK23"_s << false;
    QTest::newRow("dots as separators") << u"ABCD.EFGH.JK23"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("combining accent makes one character outside the alphabet") << u"ABCD-EFGH-JK2E\u0301"_s << false;
    QTest::newRow("full-width letters") << u"ＡＢＣＤ-EFGH-JK23"_s << false;
    QTest::newRow("letters that only upper-case into the alphabet") << u"abcd-efgh-jk23"_s << true;
}

void TestPairingCode::validates()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidPairingCode(text), valid);
}

QTEST_APPLESS_MAIN(TestPairingCode)
#include "tst_pairingcode.moc"
