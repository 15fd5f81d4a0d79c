// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/FrameStatistics.h"

#include <QTest>

using namespace tarnwick::client;
using namespace std::chrono_literals;

class TestFrameStatistics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summarises_data();
    void summarises();
};

void TestFrameStatistics::summarises_data()
{
    QTest::addColumn<QList<int>>("waitsMs");
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("percentile95");

    QTest::newRow("one value") << QList{7} << 7.0 << 7.0;
    QTest::newRow("even count averages the middle two") << QList{4, 1, 3, 2} << 2.5 << 4.0;
    QList<int> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.append(i);
    QTest::newRow("1 to 100 in reverse") << hundred << 50.5 << 95.0;
    QList<int> twenty(19, 1);
    twenty.append(1000);
    QTest::newRow("one slow of twenty stays out of the 95th percentile") << twenty << 1.0 << 1.0;
}

void TestFrameStatistics::summarises()
{
    QFETCH(QList<int>, waitsMs);
    QFETCH(double, median);
    QFETCH(double, percentile95);

    FrameStatistics statistics;
    for (const int wait : waitsMs) {
        statistics.recordFrame(1000);
        statistics.recordAcknowledgement(std::chrono::milliseconds(wait));
    }
    QCOMPARE(statistics.frames(), waitsMs.size());
    QCOMPARE(statistics.bytes(), 1000 * qint64(waitsMs.size()));
    QCOMPARE(statistics.medianMilliseconds(), std::optional(median));
    QCOMPARE(statistics.percentile95Milliseconds(), std::optional(percentile95));
    QVERIFY(!FrameStatistics().medianMilliseconds());
}

QTEST_GUILESS_MAIN(TestFrameStatistics)
#include "tst_framestatistics.moc"
