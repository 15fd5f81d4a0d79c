// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/common/TaskScheduler.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

using namespace tarnwick;
using namespace std::chrono_literals;

class TestTaskScheduler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tasksNeverRunEarly();
};

void TestTaskScheduler::tasksNeverRunEarly()
{
    // A coarse timer moves each deadline to a nearby round time, up to 5 % before it. Delays a few
    // milliseconds apart fall on every side of those round times, so some of them would run early.
    constexpr int taskCount = 12;
    MainLoopScheduler scheduler;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<ScheduledTask>> tasks;
    QList<std::chrono::nanoseconds> earliness;
    for (int i = 0; i < taskCount; ++i) {
        const std::chrono::milliseconds delay = 200ms + i * 17ms;
        const std::chrono::nanoseconds due = std::chrono::nanoseconds(clock.nsecsElapsed()) + delay;
        tasks.push_back(scheduler.schedule(delay, [&clock, &earliness, due] {
            earliness.append(due - std::chrono::nanoseconds(clock.nsecsElapsed()));
        }));
    }
    QTRY_COMPARE_WITH_TIMEOUT(earliness.size(), taskCount, 5000);
    for (const std::chrono::nanoseconds early : earliness)
        QVERIFY2(early <= 0ns, qPrintable(QStringLiteral("a task ran %1 µs early").arg(early.count() / 1000)));
}

QTEST_GUILESS_MAIN(TestTaskScheduler)
#include "tst_taskscheduler.moc"
