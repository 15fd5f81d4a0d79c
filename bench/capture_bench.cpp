// Screen capture costs on a private Xvfb of each size, printed, never judged:
//
//   per frame:  grab (MIT-SHM with the pointer drawn in), scale and convert to 4:2:0 planes
//               by each route, compress, and the total by the faster route; median and 95th
//               percentile of wall time on one core, with the JPEG size
//   streaming:  the real capture with the screen changing all the time: frames per second and
//               capture-thread CPU per frame
//               and the resident memory of this process while it streams
//   idle:       the real capture with a still screen: frames and CPU seconds per minute
//
//   bench_capture [--frames N] [--seconds S] [--size WxH]...
//       defaults: 200 frames, 10 s each of streaming and idle, screens of 1920×1080 and 2560×1440

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11ScreenCapture.h"
#include "Tarnwick/platform/linux/X11ScreenGrabber.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 200;
    int seconds = 10;
    QList<QSize> sizes;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Summary {
    double median;
    double p95;
};

Summary summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        return values[std::size_t(std::lround(fraction * double(values.size() - 1)))];
    };
    return {at(0.5), at(0.95)};
}

// An Xvfb of the benchmark's own, ended by its PID when the object goes.
class Server {
public:
    explicit Server(QSize size)
    {
        m_process.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                                    u"%1x%2x24"_s.arg(size.width()).arg(size.height()), u"-nolisten"_s, u"tcp"_s,
                                    u"-noreset"_s, u"+extension"_s, u"MIT-SHM"_s, u"+extension"_s, u"DAMAGE"_s});
        QByteArray number;
        while (m_process.waitForReadyRead(10000) && !(number += m_process.readAllStandardOutput()).endsWith('\n')) {
        }
        m_name = ':' + number.trimmed();
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    [[nodiscard]] const QByteArray &name() const { return m_name; }

private:
    QProcess m_process;
    QByteArray m_name;
};

// Paints something like a desktop: a light page of dark glyph-sized marks in lines, a coloured
// sidebar and a gradient title bar; and a moving block for the changes.
class Painter {
public:
    Painter(const X11Connection &connection, QSize size) : m_connection(connection), m_size(size)
    {
        m_gc = xcb_generate_id(connection.get());
        xcb_create_gc(connection.get(), m_gc, connection.root(), 0, nullptr);
    }

    void paintDesktop()
    {
        const int width = m_size.width();
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(m_size.height()), 0xfff4f4f2);
        QRandomGenerator random(6);
        for (int y = 0; y < m_size.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t &pixel = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                if (y < 40) {
                    pixel = 0xff000000 | (std::uint32_t(40 + y * 3) << 16) | (std::uint32_t(60 + x % 128) << 8) | 200;
                } else if (x < 260) {
                    pixel = 0xff2d3e50;
                }
            }
        }
        for (int line = 60; line + 14 < m_size.height(); line += 20) {
            for (int x = 290; x + 8 < width - 40;) {
                const int glyph = 5 + int(random.bounded(5));
                if (random.bounded(7) != 0) {
                    const std::uint32_t ink = random.bounded(9) == 0 ? 0xff1a5fb4 : 0xff222222;
                    for (int y = line; y < line + 12; ++y) {
                        for (int dx = 0; dx < glyph; ++dx) {
                            if (random.bounded(3) != 0) {
                                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x + dx)] = ink;
                            }
                        }
                    }
                }
                x += glyph + 2;
            }
        }
        // In strips, well under the largest request.
        for (int y = 0; y < m_size.height(); y += 32) {
            const int rows = std::min(32, m_size.height() - y);
            xcb_put_image(m_connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), m_gc,
                          std::uint16_t(width), std::uint16_t(rows), 0, std::int16_t(y), 0, 24,
                          std::uint32_t(width) * std::uint32_t(rows) * 4,
                          reinterpret_cast<const std::uint8_t *>(pixels.data() + std::size_t(y) * std::size_t(width)));
        }
        sync();
    }

    void change(int step)
    {
        const std::uint32_t colour = 0xff000000 | std::uint32_t((step * 40) % 256) << 16 | 0x8040;
        xcb_change_gc(m_connection.get(), m_gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t block{std::int16_t(300 + (step * 17) % (m_size.width() - 700)),
                                    std::int16_t(100 + (step * 11) % (m_size.height() - 400)), 320, 200};
        xcb_poly_fill_rectangle(m_connection.get(), m_connection.root(), m_gc, 1, &block);
        sync();
    }

private:
    void sync()
    {
        free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
    }

    const X11Connection &m_connection;
    QSize m_size;
    xcb_gcontext_t m_gc;
};

// CPU seconds of the capture thread so far, from the kernel's per-thread accounting.
double captureThreadCpuSeconds()
{
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Pellomark.captu")) {
            continue;
        }
        QFile stat(u"/proc/self/task/%1/stat"_s.arg(task));
        if (!stat.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QByteArray line = stat.readAll();
        // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return 0;
}

// Resident and peak resident memory of this process in MB, as the kernel reports them.
std::pair<double, double> residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return {0, 0};
    }
    double resident = 0;
    double peak = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:") {
            resident = fields[1].toDouble() / 1024;
        } else if (fields.size() >= 2 && fields[0] == "VmHWM:") {
            peak = fields[1].toDouble() / 1024;
        }
    }
    return {resident, peak};
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop for about that long and returns how long it really ran, in seconds.
double runFor(int milliseconds, const std::function<void()> &tick = {})
{
    QEventLoop loop;
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, tick);
        ticker.start(1000 / 60); // a screen that changes faster than frames are taken
    }
    const Clock::time_point start = Clock::now();
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void perFrame(const X11Connection &connection, Painter &painter, QSize size, const Options &options)
{
    // The pointer image needs XFIXES 2, as the real capture asks for.
    free(xcb_xfixes_query_version_reply(connection.get(), xcb_xfixes_query_version(connection.get(), 2, 0), nullptr));
    X11ScreenGrabber grabber(connection, size);
    const FrameSize source{size.width(), size.height()};
    struct Timings {
        FrameEncoder encoder;
        std::vector<double> scale, compress, total;
        std::vector<double> bytes;
    };
    Timings routes[] = {{FrameEncoder(source, FrameEncoder::Route::convertThenScale), {}, {}, {}, {}},
                        {FrameEncoder(source, FrameEncoder::Route::scaleThenConvert), {}, {}, {}, {}}};
    std::vector<double> grabs;
    const QRect rectangle(QPoint(0, 0), size);
    for (int frame = 0; frame < options.frames; ++frame) {
        painter.change(frame);
        for (Timings &route : routes) {
            const Clock::time_point start = Clock::now();
            const std::optional<BgraImageView> image = grabber.grab(rectangle);
            const Clock::time_point grabbed = Clock::now();
            if (!image || !route.encoder.toPlanes(*image)) {
                std::printf("  the grab or the conversion failed\n");
                return;
            }
            const Clock::time_point converted = Clock::now();
            const std::optional<QByteArray> jpeg = route.encoder.compressPlanes();
            const Clock::time_point compressed = Clock::now();
            grabs.push_back(milliseconds(grabbed - start));
            route.scale.push_back(milliseconds(converted - grabbed));
            route.compress.push_back(milliseconds(compressed - converted));
            route.total.push_back(milliseconds(compressed - start));
            route.bytes.push_back(jpeg ? double(jpeg->size()) : 0);
        }
    }
    const Summary grab = summarise(grabs);
    const FrameSize output = routes[0].encoder.outputSize();
    std::printf("  per frame, %d frames, to %d×%d (ms, median / p95)%s\n", options.frames, output.width, output.height,
                grabber.usesSharedMemory() ? "" : ", without shared memory");
    std::printf("    grab with pointer         %6.2f / %6.2f\n", grab.median, grab.p95);
    const char *names[] = {"convert then scale", "scale then convert"};
    for (std::size_t index = 0; index < 2; ++index) {
        const Summary scale = summarise(routes[index].scale);
        const Summary compress = summarise(routes[index].compress);
        const Summary total = summarise(routes[index].total);
        const Summary bytes = summarise(routes[index].bytes);
        std::printf("    %s:\n", names[index]);
        std::printf("      scale and convert       %6.2f / %6.2f\n", scale.median, scale.p95);
        std::printf("      compress                %6.2f / %6.2f\n", compress.median, compress.p95);
        std::printf("      total                   %6.2f / %6.2f   JPEG %.0f / %.0f bytes\n", total.median, total.p95,
                    bytes.median, bytes.p95);
    }
    const bool firstFaster = summarise(routes[0].total).median <= summarise(routes[1].total).median;
    std::printf("    faster here: %s; the encoder picks %s\n", names[firstFaster ? 0 : 1],
                names[FrameEncoder::fasterRoute(source) == FrameEncoder::Route::convertThenScale ? 0 : 1]);
}

void streamingAndIdle(const QByteArray &display, Painter &painter, const Options &options)
{
    X11ScreenCapture capture(display);
    int frames = 0;
    capture.onFrame = [&frames](const QByteArray &) { ++frames; };
    capture.onError = [](const QString &description) {
        std::printf("  capture failed: %s\n", qPrintable(description));
    };
    bool started = false;
    capture.start(u"screen"_s, [&started](const std::optional<QString> &failure) {
        started = !failure;
        if (failure) {
            std::printf("  capture did not start: %s\n", qPrintable(*failure));
        }
    });
    runFor(500);
    if (!started) {
        return;
    }

    int step = 0;
    frames = 0;
    double thread = captureThreadCpuSeconds();
    const double streamed = runFor(options.seconds * 1000, [&] { painter.change(++step); });
    thread = captureThreadCpuSeconds() - thread;
    std::printf("  streaming, screen changing 60 times a second for %.1f s\n", streamed);
    std::printf("    %.1f frames per second, capture thread %.2f ms CPU per frame\n", double(frames) / streamed,
                frames > 0 ? thread * 1000 / frames : 0.0);
    const auto [resident, peak] = residentMegabytes();
    std::printf("    resident memory %.1f MB, peak so far %.1f MB (with the painter's one-off desktop image)\n",
                resident, peak);

    runFor(500); // the last change's frame
    frames = 0;
    thread = captureThreadCpuSeconds();
    const double process = processCpuSeconds();
    const double idle = runFor(options.seconds * 1000);
    const double perMinute = 60.0 / idle;
    std::printf("  idle, still screen for %.1f s\n", idle);
    std::printf("    %d frames, capture thread %.3f s CPU per minute, whole process %.3f s per minute\n", frames,
                (captureThreadCpuSeconds() - thread) * perMinute, (processCpuSeconds() - process) * perMinute);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype index = 1; index + 1 < arguments.size(); index += 2) {
        if (arguments.at(index) == "--frames"_L1) {
            options.frames = std::max(1, arguments.at(index + 1).toInt());
        } else if (arguments.at(index) == "--seconds"_L1) {
            options.seconds = std::max(1, arguments.at(index + 1).toInt());
        } else if (arguments.at(index) == "--size"_L1) {
            const QStringList sides = arguments.at(index + 1).split(u'x');
            if (sides.size() == 2 && sides[0].toInt() >= 720 && sides[1].toInt() >= 480) {
                options.sizes.append(QSize(sides[0].toInt(), sides[1].toInt()));
            }
        }
    }
    if (options.sizes.isEmpty()) {
        options.sizes = {QSize(1920, 1080), QSize(2560, 1440)};
    }

    for (const QSize size : std::as_const(options.sizes)) {
        std::printf("%d×%d screen\n", size.width(), size.height());
        const Server server(size);
        Result<std::unique_ptr<X11Connection>, QString> connection = X11Connection::open(server.name());
        if (!connection) {
            std::printf("  %s\n", qPrintable(connection.failure()));
            return 1;
        }
        Painter painter(*connection.value(), size);
        painter.paintDesktop();
        perFrame(*connection.value(), painter, size, options);
        streamingAndIdle(server.name(), painter, options);
    }
    return 0;
}
