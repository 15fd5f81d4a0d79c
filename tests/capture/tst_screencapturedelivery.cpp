// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/ScreenCapture.h"

#include <QTest>
#include <QThread>

#include <thread>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

// Delivers what a test tells it to from a thread of its own, as a platform capture does.
class PostingCapture final : public ScreenCapture {
public:
    void start(const QString &, StartCompletion completion) override
    {
        m_run = beginRun();
        m_running = true;
        onAnotherThread([&] { postStarted(completion, std::nullopt); });
    }

    void stop() override
    {
        if (std::exchange(m_running, false)) {
            endRun();
        }
    }

    void postFrames(const QList<QByteArray> &frames)
    {
        onAnotherThread([&] {
            for (const QByteArray &frame : frames) {
                postFrame(m_run, frame);
            }
        });
    }

    void postFailure(const QString &description)
    {
        onAnotherThread([&] { postError(m_run, description); });
    }

private:
    // Joined before returning: what it posted waits in the main thread's queue.
    template <typename Work>
    static void onAnotherThread(Work work)
    {
        std::thread thread(work);
        thread.join();
    }

    Run m_run = 0;
    bool m_running = false;
};

struct Received {
    QList<QByteArray> frames;
    QStringList errors;
    bool allOnMainThread = true;
};

void record(ScreenCapture &capture, Received &received)
{
    capture.onFrame = [&received](const QByteArray &jpeg) {
        received.frames.append(jpeg);
        received.allOnMainThread = received.allOnMainThread && QThread::currentThread() == qApp->thread();
    };
    capture.onError = [&received](const QString &description) {
        received.errors.append(description);
        received.allOnMainThread = received.allOnMainThread && QThread::currentThread() == qApp->thread();
    };
}

void started(PostingCapture &capture)
{
    bool done = false;
    capture.start(u"RIGHT"_s, [&done](const std::optional<QString> &failure) { done = !failure; });
    QTRY_VERIFY(done);
}

} // namespace

class TestScreenCaptureDelivery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deliversOnMainThreadInOrder();
    void clearedCallbacksReceiveNothingStillQueued();
    void destroyedCaptureDeliversNothingStillQueued();
    void stoppedRunDeliversNothingStillQueued();
    void callbackMayClearItself();
};

void TestScreenCaptureDelivery::deliversOnMainThreadInOrder()
{
    PostingCapture capture;
    Received received;
    record(capture, received);
    started(capture);

    capture.postFrames({"one", "two", "three"});
    capture.postFailure(u"The display “RIGHT” was disconnected."_s);
    QVERIFY(received.frames.isEmpty()); // never called from inside the posting thread
    QTRY_COMPARE(received.errors.size(), 1);
    QCOMPARE(received.frames, QList<QByteArray>({"one", "two", "three"}));
    QCOMPARE(received.errors.first(), u"The display “RIGHT” was disconnected."_s);
    QVERIFY(received.allOnMainThread);
}

void TestScreenCaptureDelivery::clearedCallbacksReceiveNothingStillQueued()
{
    PostingCapture capture;
    Received received;
    record(capture, received);
    started(capture);

    capture.postFrames({"queued"});
    capture.postFailure(u"queued"_s);
    capture.onFrame = nullptr;
    capture.onError = nullptr;
    QCoreApplication::processEvents();
    QVERIFY(received.frames.isEmpty());
    QVERIFY(received.errors.isEmpty());

    record(capture, received);
    capture.postFrames({"after"});
    QTRY_COMPARE(received.frames, QList<QByteArray>({"after"}));
}

void TestScreenCaptureDelivery::destroyedCaptureDeliversNothingStillQueued()
{
    Received received;
    auto capture = std::make_unique<PostingCapture>();
    record(*capture, received);
    started(*capture);

    capture->postFrames({"late"});
    capture->postFailure(u"late"_s);
    capture.reset();
    QCoreApplication::processEvents();
    QVERIFY(received.frames.isEmpty());
    QVERIFY(received.errors.isEmpty());
}

void TestScreenCaptureDelivery::stoppedRunDeliversNothingStillQueued()
{
    PostingCapture capture;
    Received received;
    record(capture, received);
    started(capture);

    capture.postFrames({"before stop"});
    capture.postFailure(u"before stop"_s);
    capture.stop();
    capture.stop();
    QCoreApplication::processEvents();
    QVERIFY(received.frames.isEmpty());
    QVERIFY(received.errors.isEmpty());

    started(capture);
    capture.postFrames({"second run"});
    QTRY_COMPARE(received.frames, QList<QByteArray>({"second run"}));
}

void TestScreenCaptureDelivery::callbackMayClearItself()
{
    PostingCapture capture;
    int calls = 0;
    // A closure with state of its own, destroyed by the assignment inside it.
    capture.onFrame = [&capture, &calls, owned = std::make_shared<int>(7)](const QByteArray &) {
        capture.onFrame = nullptr;
        calls += *owned;
    };
    started(capture);

    capture.postFrames({"first", "second"});
    QTRY_COMPARE(calls, 7);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 7);
}

QTEST_GUILESS_MAIN(TestScreenCaptureDelivery)
#include "tst_screencapturedelivery.moc"
