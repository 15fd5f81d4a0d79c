// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Outputs that a compositor switches off or unplugs while keeping their wl_output, as only its
// wlr-output-management heads tell. Headless sway 1.7 can neither switch an output off nor unplug
// one, so a compositor of the test's own, which offers only outputs and their heads, says it.

#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <wayland-server.h>
#include <wlr-output-management-unstable-v1-server-protocol.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <functional>
#include <vector>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

constexpr int timeout = 5'000;

// A Wayland server on a thread of its own with two outputs, each with its head, which the test
// changes through run().
class HeadsCompositor {
public:
    explicit HeadsCompositor(bool firstStartsOn) : m_firstOn(firstStartsOn)
    {
        m_display = wl_display_create();
        m_socket = QByteArray(wl_display_add_socket_auto(m_display));
        for (const char *name : {"OUT-1", "OUT-2"}) {
            m_outputs.push_back(std::make_unique<Output>(Output{this, name}));
            wl_global_create(m_display, &wl_output_interface, 4, m_outputs.back().get(), bindOutput);
        }
        wl_global_create(m_display, &zwlr_output_manager_v1_interface, 1, this, bindManager);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_wakeSource =
            wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_wake, WL_EVENT_READABLE, onWake, this);
        m_thread.reset(QThread::create([this] { wl_display_run(m_display); }));
        m_thread->start();
    }
    ~HeadsCompositor()
    {
        run([this] { wl_display_terminate(m_display); });
        m_thread->wait();
        wl_event_source_remove(m_wakeSource);
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        ::close(m_wake);
    }
    HeadsCompositor(const HeadsCompositor &) = delete;
    HeadsCompositor &operator=(const HeadsCompositor &) = delete;

    [[nodiscard]] const QByteArray &socket() const { return m_socket; }

    // One of "on", "off", "finished" for the first output's heads, or "done" for the manager's.
    void send(const QString &event)
    {
        run([this, event] {
            for (wl_resource *head : m_outputs.front()->heads) {
                if (event == u"on"_s || event == u"off"_s) {
                    zwlr_output_head_v1_send_enabled(head, event == u"on"_s ? 1 : 0);
                } else if (event == u"finished"_s) {
                    zwlr_output_head_v1_send_finished(head);
                }
            }
            if (event == u"finished"_s) {
                m_outputs.front()->heads.clear();
            }
            if (event == u"done"_s) {
                sendDone();
            }
        });
    }
    // The second output goes away, after whatever was sent before.
    void unplugSecond()
    {
        run([this] {
            for (wl_resource *head : m_outputs.back()->heads) {
                zwlr_output_head_v1_send_finished(head);
            }
            m_outputs.back()->heads.clear();
        });
    }

private:
    struct Output {
        HeadsCompositor *compositor;
        const char *name;
        std::vector<wl_resource *> heads; // the heads of this output the clients hold
    };

    void run(std::function<void()> task)
    {
        {
            const QMutexLocker locker(&m_mutex);
            m_tasks.push_back(std::move(task));
        }
        const std::uint64_t one = 1;
        QVERIFY(::write(m_wake, &one, sizeof one) == sizeof one);
    }

    static int onWake(int fd, std::uint32_t, void *data)
    {
        auto *compositor = static_cast<HeadsCompositor *>(data);
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
        std::vector<std::function<void()>> tasks;
        {
            const QMutexLocker locker(&compositor->m_mutex);
            tasks.swap(compositor->m_tasks);
        }
        for (const std::function<void()> &task : tasks) {
            task();
        }
        wl_display_flush_clients(compositor->m_display);
        return 0;
    }

    void sendDone()
    {
        for (wl_resource *manager : m_managers) {
            zwlr_output_manager_v1_send_done(manager, ++m_serial);
        }
    }

    static void bindOutput(wl_client *client, void *data, std::uint32_t version, std::uint32_t id)
    {
        auto *output = static_cast<Output *>(data);
        wl_resource *resource = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_output_send_geometry(resource, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "test",
                                WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, 1920, 1080, 60000);
        wl_output_send_scale(resource, 1);
        wl_output_send_name(resource, output->name);
        wl_output_send_done(resource);
    }

    static void bindManager(wl_client *client, void *data, std::uint32_t version, std::uint32_t id)
    {
        static const struct zwlr_output_manager_v1_interface implementation {
            .create_configuration = [](wl_client *, wl_resource *, std::uint32_t, std::uint32_t) {},
            .stop = [](wl_client *, wl_resource *manager) {
                zwlr_output_manager_v1_send_finished(manager);
                wl_resource_destroy(manager);
            },
        };
        auto *compositor = static_cast<HeadsCompositor *>(data);
        wl_resource *manager = wl_resource_create(client, &zwlr_output_manager_v1_interface, int(version), id);
        wl_resource_set_implementation(manager, &implementation, compositor, [](wl_resource *resource) {
            auto *compositor = static_cast<HeadsCompositor *>(wl_resource_get_user_data(resource));
            std::erase(compositor->m_managers, resource);
        });
        compositor->m_managers.push_back(manager);
        for (const std::unique_ptr<Output> &output : compositor->m_outputs) {
            wl_resource *head = wl_resource_create(client, &zwlr_output_head_v1_interface, int(version), 0);
            wl_resource_set_implementation(head, nullptr, output.get(), [](wl_resource *resource) {
                std::erase(static_cast<Output *>(wl_resource_get_user_data(resource))->heads, resource);
            });
            output->heads.push_back(head);
            zwlr_output_manager_v1_send_head(manager, head);
            zwlr_output_head_v1_send_name(head, output->name);
            zwlr_output_head_v1_send_enabled(head, output.get() != compositor->m_outputs.front().get() ||
                                                       compositor->m_firstOn);
        }
        zwlr_output_manager_v1_send_done(manager, ++compositor->m_serial);
    }

    bool m_firstOn;
    wl_display *m_display = nullptr;
    QByteArray m_socket;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::vector<wl_resource *> m_managers;
    std::uint32_t m_serial = 0;
    int m_wake = -1;
    wl_event_source *m_wakeSource = nullptr;
    QMutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
    std::unique_ptr<QThread> m_thread;
};

QStringList names(const WaylandConnection &connection)
{
    QStringList names;
    for (const WaylandOutput &output : connection.outputs()) {
        names.append(output.name);
    }
    return names;
}

} // namespace

class TestOutputHeads : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime; // the compositor's socket goes here

private Q_SLOTS:
    void initTestCase();
    void theHeadsSayWhichOutputsAreThere_data();
    void theHeadsSayWhichOutputsAreThere();
};

void TestOutputHeads::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestOutputHeads::theHeadsSayWhichOutputsAreThere_data()
{
    QTest::addColumn<bool>("startsOn");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("outputs");

    const QStringList shown{u"OUT-1"_s};
    QTest::newRow("on") << true << QStringList{} << shown;
    QTest::newRow("switched off") << true << QStringList{u"off"_s, u"done"_s} << QStringList{};
    QTest::newRow("off until the compositor is done") << true << QStringList{u"off"_s} << shown;
    QTest::newRow("switched off and on again") << true << QStringList{u"off"_s, u"done"_s, u"on"_s, u"done"_s} << shown;
    QTest::newRow("gone") << true << QStringList{u"finished"_s} << QStringList{};
    // As sway 1.7 says of an output on a custom mode, which it shows.
    QTest::newRow("said off while shown") << false << QStringList{} << shown;
    QTest::newRow("said off, then on and off")
        << false << QStringList{u"on"_s, u"done"_s, u"off"_s, u"done"_s} << QStringList{};
}

void TestOutputHeads::theHeadsSayWhichOutputsAreThere()
{
    QFETCH(bool, startsOn);
    QFETCH(QStringList, events);
    QFETCH(QStringList, outputs);

    HeadsCompositor compositor(startsOn);
    Result<std::unique_ptr<WaylandConnection>, QString> opened = WaylandConnection::open(compositor.socket());
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.failure()));
    const std::unique_ptr<WaylandConnection> connection = std::move(opened).value();
    QCOMPARE(names(*connection), QStringList({u"OUT-1"_s, u"OUT-2"_s}));
    bool dispatched = false;
    connection->watch([&] { dispatched = true; });

    for (const QString &event : events) {
        compositor.send(event);
    }
    // The second output's going, which comes after, tells that the rest has arrived.
    compositor.unplugSecond();
    QTRY_VERIFY_WITH_TIMEOUT(!names(*connection).contains(u"OUT-2"_s), timeout);
    QCOMPARE(names(*connection), outputs);
    QVERIFY(dispatched);
    QVERIFY(!connection->hasFailed());
}

QTEST_GUILESS_MAIN(TestOutputHeads)
#include "tst_outputheads.moc"
