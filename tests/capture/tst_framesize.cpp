// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameSize.h"

#include <QTest>

using namespace tarnwick;

class TestFrameSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitsWithinLimitsWithEvenSides_data();
    void fitsWithinLimitsWithEvenSides();
};

void TestFrameSize::fitsWithinLimitsWithEvenSides_data()
{
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<int>("displayHeight");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("3024×1964 by width, 935.24 truncates to odd 935") << 3024 << 1964 << 1440 << 934;
    QTest::newRow("1920×1080") << 1920 << 1080 << 1440 << 810;
    QTest::newRow("2560×1440") << 2560 << 1440 << 1440 << 810;
    QTest::newRow("2048×1536 by height, 1333.33 truncates to odd 1333") << 2048 << 1536 << 1332 << 1000;
    QTest::newRow("2880×1800 by width exactly") << 2880 << 1800 << 1440 << 900;
    QTest::newRow("1440×1000 exactly the limit") << 1440 << 1000 << 1440 << 1000;
    QTest::newRow("1441×1000 shrinks both sides") << 1441 << 1000 << 1440 << 998;
    QTest::newRow("1440×1001 by height") << 1440 << 1001 << 1438 << 1000;
    QTest::newRow("1280×800 never enlarged") << 1280 << 800 << 1280 << 800;
    QTest::newRow("1366×767 odd side loses 1") << 1366 << 767 << 1366 << 766;
    QTest::newRow("1×1 gets 2 on both sides") << 1 << 1 << 2 << 2;
    QTest::newRow("3×3 odd and small") << 3 << 3 << 2 << 2;
    QTest::newRow("3000×1 height would be 0") << 3000 << 1 << 1440 << 2;
    QTest::newRow("1×5000 width would be 0") << 1 << 5000 << 2 << 1000;
}

void TestFrameSize::fitsWithinLimitsWithEvenSides()
{
    QFETCH(int, displayWidth);
    QFETCH(int, displayHeight);
    QFETCH(int, width);
    QFETCH(int, height);

    const FrameSize size = outputFrameSize(displayWidth, displayHeight);
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

QTEST_APPLESS_MAIN(TestFrameSize)
#include "tst_framesize.moc"
