// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/ImageDamage.h"

#include <QTest>

using namespace tarnwick;

using RowSpans = QList<ImageDamage::RowSpan>;

Q_DECLARE_METATYPE(RowSpans)

namespace {

const QSize imageSize(100, 50);

} // namespace

class TestImageDamage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rectanglesAndRows_data();
    void rectanglesAndRows();
    void allAndClear();
    void laterDamageUnites();
};

void TestImageDamage::rectanglesAndRows_data()
{
    QTest::addColumn<QList<QRect>>("added");
    QTest::addColumn<QList<QRect>>("rectangles");
    QTest::addColumn<RowSpans>("rows");
    QTest::addColumn<bool>("all");

    QTest::newRow("nothing") << QList<QRect>{} << QList<QRect>{} << RowSpans{} << false;
    QTest::newRow("one") << QList<QRect>{{10, 5, 20, 3}} << QList<QRect>{{10, 5, 20, 3}} << RowSpans{{5, 8}} << false;
    QTest::newRow("apart, sorted by row")
        << QList<QRect>{{0, 30, 5, 5}, {50, 2, 5, 5}} << QList<QRect>{{0, 30, 5, 5}, {50, 2, 5, 5}}
        << RowSpans{{2, 7}, {30, 35}} << false;
    QTest::newRow("overlapping rows merge")
        << QList<QRect>{{0, 10, 5, 10}, {50, 15, 5, 10}, {80, 12, 5, 2}}
        << QList<QRect>{{0, 10, 5, 10}, {50, 15, 5, 10}, {80, 12, 5, 2}} << RowSpans{{10, 25}} << false;
    QTest::newRow("adjacent rows merge") << QList<QRect>{{0, 10, 5, 5}, {0, 15, 5, 5}}
                                         << QList<QRect>{{0, 10, 5, 5}, {0, 15, 5, 5}} << RowSpans{{10, 20}} << false;
    QTest::newRow("clipped to the image")
        << QList<QRect>{{-10, -10, 20, 20}, {90, 45, 30, 30}} << QList<QRect>{{0, 0, 10, 10}, {90, 45, 10, 5}}
        << RowSpans{{0, 10}, {45, 50}} << false;
    QTest::newRow("outside or empty") << QList<QRect>{{100, 0, 5, 5}, {0, -5, 5, 5}, {10, 10, 0, 4}} << QList<QRect>{}
                                      << RowSpans{} << false;
    QTest::newRow("covered ones go") << QList<QRect>{{10, 10, 5, 5}, {0, 0, 50, 20}, {20, 5, 2, 2}}
                                     << QList<QRect>{{0, 0, 50, 20}} << RowSpans{{0, 20}} << false;
    QTest::newRow("covering the image") << QList<QRect>{{10, 10, 5, 5}, {-1, -1, 200, 200}}
                                        << QList<QRect>{{0, 0, 100, 50}} << RowSpans{{0, 50}} << true;
}

void TestImageDamage::rectanglesAndRows()
{
    QFETCH(QList<QRect>, added);
    QFETCH(QList<QRect>, rectangles);
    QFETCH(RowSpans, rows);
    QFETCH(bool, all);

    ImageDamage damage(imageSize);
    for (const QRect &rectangle : added) {
        damage.add(rectangle);
    }
    QCOMPARE(damage.rectangles(), rectangles);
    QCOMPARE(damage.rowSpans(), rows);
    QCOMPARE(damage.isAll(), all);
    QCOMPARE(damage.isEmpty(), rectangles.isEmpty());
}

void TestImageDamage::allAndClear()
{
    ImageDamage damage = ImageDamage::all(imageSize);
    QVERIFY(damage.isAll());
    damage.add(QRect(1, 1, 2, 2)); // nothing more to add
    QCOMPARE(damage.rectangles(), QList<QRect>{QRect(0, 0, 100, 50)});
    QCOMPARE(damage.rowSpans(), RowSpans({{0, 50}}));

    damage.clear();
    QVERIFY(damage.isEmpty());
    QVERIFY(!damage.isAll());
    QCOMPARE(damage.imageSize(), imageSize);
    damage.add(QRect(1, 1, 2, 2));
    QCOMPARE(damage.rectangles(), QList<QRect>{QRect(1, 1, 2, 2)});

    // An image of no size has nothing to damage, all of it included.
    QVERIFY(ImageDamage::all({}).rowSpans().isEmpty());
}

void TestImageDamage::laterDamageUnites()
{
    ImageDamage first(imageSize);
    first.add(QRect(0, 0, 10, 10));
    ImageDamage later(imageSize);
    later.add(QRect(20, 30, 10, 10));
    later.add(QRect(2, 2, 3, 3)); // already in the first
    first.add(later);
    QCOMPARE(first.rectangles(), QList<QRect>({QRect(0, 0, 10, 10), QRect(20, 30, 10, 10)}));

    first.add(ImageDamage(imageSize)); // an image that changed nothing
    QCOMPARE(first.rectangles().size(), 2);

    first.add(ImageDamage::all(imageSize));
    QVERIFY(first.isAll());

    // Another size: all of the later image, whatever its own damage.
    ImageDamage resized(QSize(40, 40));
    resized.add(QRect(0, 0, 1, 1));
    ImageDamage before(imageSize);
    before.add(resized);
    QVERIFY(before.isAll());
    QCOMPARE(before.imageSize(), QSize(40, 40));
}

QTEST_APPLESS_MAIN(TestImageDamage)
#include "tst_imagedamage.moc"
