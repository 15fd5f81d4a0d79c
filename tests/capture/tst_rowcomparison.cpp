// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/RowComparison.h"

#include <QTest>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using namespace tarnwick;

using Columns = std::optional<std::pair<int, int>>;
Q_DECLARE_METATYPE(Columns)

class TestRowComparison : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsTheFirstAndLastChangedPixel_data();
    void findsTheFirstAndLastChangedPixel();
};

void TestRowComparison::findsTheFirstAndLastChangedPixel_data()
{
    QTest::addColumn<QList<int>>("changedBytes");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<Columns>("columns");

    // A row of 100 pixels, 400 bytes.
    QTest::newRow("the same") << QList<int>{} << 0 << 99 << Columns{};
    QTest::newRow("the first pixel") << QList<int>{0} << 0 << 99 << Columns{{0, 0}};
    QTest::newRow("the last byte") << QList<int>{399} << 0 << 99 << Columns{{99, 99}};
    QTest::newRow("either side of a run of sixteen") << QList<int>{15 * 4 + 3, 16 * 4} << 0 << 99 << Columns{{15, 16}};
    QTest::newRow("far apart") << QList<int>{5 * 4 + 1, 83 * 4 + 2} << 0 << 99 << Columns{{5, 83}};
    QTest::newRow("one pixel in the middle") << QList<int>{50 * 4} << 0 << 99 << Columns{{50, 50}};
    QTest::newRow("outside the pixels looked at") << QList<int>{2 * 4, 90 * 4} << 10 << 80 << Columns{};
    QTest::newRow("at the edges of those looked at") << QList<int>{10 * 4, 80 * 4 + 3} << 10 << 80 << Columns{{10, 80}};
    QTest::newRow("a narrow window") << QList<int>{33 * 4} << 30 << 35 << Columns{{33, 33}};
}

void TestRowComparison::findsTheFirstAndLastChangedPixel()
{
    QFETCH(QList<int>, changedBytes);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(Columns, columns);

    const std::vector<std::uint8_t> before(400, 0x5a);
    std::vector<std::uint8_t> after = before;
    for (const int byte : changedBytes)
        after[std::size_t(byte)] ^= 0x01;
    QCOMPARE(changedColumns(before.data(), after.data(), left, right), columns);
}

QTEST_APPLESS_MAIN(TestRowComparison)
#include "tst_rowcomparison.moc"
