// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FramePacer.h"

#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;

using Clock = FramePacer::Clock;

Q_DECLARE_METATYPE(Clock::duration)

class TestFramePacer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intervalIsAtLeastOneFifteenthOfASecond();
    void firstFrameNeverWaits();
    void waitsForTheRestOfTheInterval_data();
    void waitsForTheRestOfTheInterval();
};

void TestFramePacer::intervalIsAtLeastOneFifteenthOfASecond()
{
    // Rounded up, never down: fifteen intervals must not fit in less than a second.
    QVERIFY(FramePacer::minimumFrameInterval * 15 >= 1s);
    QVERIFY(FramePacer::minimumFrameInterval * 15 < 1s + 15ns);
}

void TestFramePacer::firstFrameNeverWaits()
{
    const FramePacer pacer;
    QCOMPARE(pacer.delayBeforeNextFrame(Clock::time_point{}).count(), 0);
    QCOMPARE(pacer.delayBeforeNextFrame(Clock::time_point{} + 5h).count(), 0);
}

void TestFramePacer::waitsForTheRestOfTheInterval_data()
{
    QTest::addColumn<Clock::duration>("sinceLastFrame");
    QTest::addColumn<Clock::duration>("delay");

    const Clock::duration interval = FramePacer::minimumFrameInterval;
    QTest::newRow("at once") << Clock::duration::zero() << interval;
    QTest::newRow("after 50 ms") << Clock::duration(50ms) << interval - 50ms;
    QTest::newRow("1 ns before the interval ends") << interval - 1ns << Clock::duration(1ns);
    QTest::newRow("when the interval ends") << interval << Clock::duration::zero();
    QTest::newRow("long after") << Clock::duration(10s) << Clock::duration::zero();
}

void TestFramePacer::waitsForTheRestOfTheInterval()
{
    QFETCH(Clock::duration, sinceLastFrame);
    QFETCH(Clock::duration, delay);

    const Clock::time_point taken = Clock::time_point{} + 1h;
    FramePacer pacer;
    pacer.frameTaken(taken);
    QCOMPARE(pacer.delayBeforeNextFrame(taken + sinceLastFrame).count(), delay.count());
}

QTEST_APPLESS_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
