// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The real tarnwick program with a phone connected, on the private desktop the bench runs on, X11
// beside ffmpeg doing the same job, or a Wayland backend beside the X11 row; figures printed,
// never judged. Each of --cores (4, then 2, unless given) is a run of its own: tarnwick and
// ffmpeg, each in turn, confined to the first that many CPUs the bench may run on:
//
//   streaming:  the screen changing 60 times a second, first under ffmpeg alone (with the
//               threads it picks, then with one), then under tarnwick alone with a phone that
//               acknowledges every frame at once, each for the same time: frames per second, CPU
//               seconds (user and system) of the whole process per frame, of tarnwick's capture
//               threads too, mean JPEG size, and tarnwick's share of ffmpeg's CPU per frame;
//               tarnwick's threads, and how many of them are the encoder's strip helpers
//   latency:    from a change on a still screen (drawn, and the display server's answer back: the X
//               server's reply to a round trip, the compositor's frame callback of the commit) to
//               the last byte of the frame that shows it at the phone: median and 95th percentile;
//               on X11 ffmpeg's too, from the same change to the encoder handing out the first
//               frame whose bytes differ from the still screen's
//   memory:     tarnwick's resident and peak resident memory after streaming
//   idle:       with the first --cores, CPU seconds per minute of tarnwick with a still screen
//               and the phone connected
//   scenes:     on X11, with the first --cores, CPU seconds per minute of tarnwick with the phone
//               under small changes (the block moving 60 times a second; a cursor blinking once
//               a second), then of x11vnc, on the same CPUs, serving the same scenes to
//               bench_vnc_client (--vnc-client), and their ratio
//   rows:       with --rows, one line of figures for each --cores appended to the file; a Wayland
//               row is set against the X11 row of the same size and cores there (CPU per frame,
//               ≤ 1.2×)
//
//   bench_session --tarnwick PATH [--backend B] [--desktop-client PATH] [--vnc-client PATH]
//                 [--rows FILE] [--cores N]... [--seconds S] [--samples N] [--idle-seconds S]
//                 [--scene-seconds S] [--ffmpeg-quality Q]
//
// It needs a Secret Service, an Avahi daemon and the desktop: on X11 (the default) a display
// whose one primary monitor covers the screen; on wlroots, mutter, portal-gnome and portal-wlr
// the stack of scripts/with-wayland, on which bench_wayland_desktop (--desktop-client) draws.
// tarnwick is told its backend (TARNWICK_BACKEND); on the portal stacks it runs as the desktop's
// user, whom alone the portal serves, and on portal-gnome someone else must start sharing from
// its tray and answer the portal's dialog (bench/portal_grant.sh). bench/session_bench.sh runs it under
// scripts/with-xvfb --screen WxH or scripts/with-wayland, scripts/with-secret-service and scripts/with-avahi for each
// backend and screen size.

#include "bench/BenchOptions.h"
#include "bench/ChangingScreen.h"
#include "bench/CpuSet.h"
#include "bench/DesktopPainter.h"
#include "bench/EventLoop.h"
#include "bench/FfmpegGrab.h"
#include "bench/HostProcess.h"
#include "bench/ProcessFigures.h"
#include "bench/SmallChanges.h"
#include "bench/Statistics.h"
#include "bench/VncPeer.h"
#include "bench/WaylandDesktop.h"
#include "client/PhoneClient.h"

#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/pairing/PairingCode.h"
#include "Tarnwick/platform/linux/X11Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::bench;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The host's capture thread, "Pellomark.capture", and the encoder's strip helpers beside it,
// "Pellomark.strip", whose time is the capture's too.
constexpr QByteArrayView captureThreadName = "Pellomark.";
constexpr QByteArrayView stripHelperName = "Pellomark.strip";

// Each streaming run first lets the stream settle for this long.
constexpr auto warmUp = 1s;
// Longer than the 1/15 s between frames, so that each change is taken at once, alone.
constexpr auto restBetweenChanges = 150ms;

// The desktops the bench runs on, as session_bench.sh names them, and tarnwick's backend on each.
struct Backend {
    QString name;
    QString tarnwickBackend;
    bool wayland = true;
    // The portal serves its own user's programs alone.
    bool asDesktopUser = false;
    // Where sharing starts only once a person asks, from tarnwick's tray: its window, which comes
    // with the tray, is on screen. Everywhere else it is kept off screen, so that the desktop is
    // all the host shares.
    bool onScreen = false;
};

const std::array backends{
    Backend{.name = u"x11"_s, .tarnwickBackend = u"x11"_s, .wayland = false},
    Backend{.name = u"wlroots"_s, .tarnwickBackend = u"wlroots"_s},
    Backend{.name = u"mutter"_s, .tarnwickBackend = u"mutter"_s},
    Backend{.name = u"portal-gnome"_s, .tarnwickBackend = u"portal"_s, .asDesktopUser = true, .onScreen = true},
    Backend{.name = u"portal-wlr"_s, .tarnwickBackend = u"portal"_s, .asDesktopUser = true},
};

struct Options {
    QString tarnwick;
    Backend backend = backends.front();
    QString desktopClient;
    QString vncClient;
    QString rows;
    // How many CPUs each run confines tarnwick and ffmpeg to, in turn.
    QList<int> cores{4, 2};
    int sceneSeconds = 20;
    int seconds = 10;
    int samples = 100;
    int idleSeconds = 10;
    // The fidelity of the host's frames at quality 62, as near as ffmpeg's whole steps come (bench/README.md).
    int ffmpegQuality = 10;
};

// The counts of a streaming run at one moment, and the CPU time the streaming process had used then.
struct Mark {
    qint64 frames = 0;
    qint64 bytes = 0;
    double cpuSeconds = 0;
    std::optional<double> captureThreadSeconds;
    Clock::time_point at;
};

// What a streaming run did between two marks.
struct Stretch {
    double seconds = 0;
    qint64 frames = 0;
    qint64 bytes = 0;
    double cpuSeconds = 0;
    std::optional<double> captureThreadSeconds;

    static Stretch between(const Mark &from, const Mark &to)
    {
        Stretch stretch{std::chrono::duration<double>(to.at - from.at).count(), to.frames - from.frames,
                        to.bytes - from.bytes, to.cpuSeconds - from.cpuSeconds, std::nullopt};
        if (from.captureThreadSeconds && to.captureThreadSeconds) {
            stretch.captureThreadSeconds = *to.captureThreadSeconds - *from.captureThreadSeconds;
        }
        return stretch;
    }
    [[nodiscard]] double framesPerSecond() const { return double(frames) / seconds; }
    [[nodiscard]] double millisecondsPerFrame(double cpu) const { return cpu * 1000 / double(frames); }
    [[nodiscard]] double kilobytesPerFrame() const { return double(bytes) / 1000 / double(frames); }
};

// The marks of one streaming process as they come: after each frame or progress report.
struct Marks {
    Mark latest;
    qint64 count = 0;
};

struct Latency {
    std::vector<double> milliseconds;
    int unshown = 0; // changes the display server did not say it had shown
    int missed = 0;  // changes whose frame did not come
    int stray = 0;   // frames that came while the screen was still
};

struct Idle {
    double seconds = 0;
    qint64 frames = 0;
    double cpuSecondsPerMinute = 0;
};

struct FfmpegFigures {
    FfmpegGrab::Threads threads;
    std::optional<Stretch> stretch;
    std::optional<QString> failure;
};

struct FfmpegLatency {
    FfmpegGrab::Threads threads;
    std::optional<Latency> latency;
    std::optional<QString> failure;
};

// What one program did in a scene: frames or updates, its CPU, and that of our viewer if it had one.
struct SceneRun {
    double seconds = 0;
    qint64 frames = 0;
    double cpuSeconds = 0;
    std::optional<double> viewerCpuSeconds;

    [[nodiscard]] double perSecond() const { return double(frames) / seconds; }
    [[nodiscard]] static double perMinute(double cpu, double seconds) { return cpu * 60 / seconds; }
};

struct SceneFigures {
    std::optional<SceneRun> tarnwick;
    std::optional<SceneRun> x11vnc;
};

struct Scenes {
    std::array<SceneFigures, smallChanges.size()> figures;
    // Why x11vnc is not beside tarnwick, if it is not.
    std::optional<QString> x11vncMissing;
};

struct HostThreads {
    int all = 0;
    int stripHelpers = 0;
};

// What one run, confined to a number of CPUs, measured.
struct CoreFigures {
    int cores = 0;
    QString cpus; // as taskset -c names them
    std::vector<FfmpegFigures> ffmpeg;
    std::vector<FfmpegLatency> ffmpegLatency;
    Stretch tarnwick;
    std::optional<HostThreads> threads;
    std::optional<ResidentMemory> memory;
    Latency latency;
};

struct Figures {
    std::vector<CoreFigures> runs;
    // With the first run's cores.
    std::optional<Idle> idle;
    std::optional<Scenes> scenes;
};

// The targets the figures are printed beside; a size or a number of cores without one gets none.
struct Targets {
    // Against ffmpeg on its own threads, on the same CPUs.
    double cpuRatio = 0.3;
    std::optional<double> medianLatencyMilliseconds;
    std::optional<double> peakMegabytes;
    double idleSecondsPerMinute = 0.05;
};

Targets targetsFor(QSize size, int cores)
{
    Targets targets;
    if (cores == 4 && size == QSize(1920, 1080)) {
        targets.medianLatencyMilliseconds = 12;
    } else if (cores == 4 && size == QSize(3840, 2160)) {
        targets.medianLatencyMilliseconds = 18;
    }
    if (size == QSize(2560, 1440)) {
        targets.peakMegabytes = 120;
    }
    return targets;
}

// "   (target ≤ 0.25: met)", to stand after a figure.
QByteArray targetNote(bool met, const QString &target)
{
    return (u"   (target "_s + target + (met ? u": met)"_s : u": missed)"_s)).toUtf8();
}

Result<Options, QString> parseOptions(const QCommandLineParser &parser)
{
    Options options;
    options.tarnwick = parser.value(u"tarnwick"_s);
    if (options.tarnwick.isEmpty()) {
        return u"--tarnwick names the tarnwick program to run"_s;
    }
    if (parser.isSet(u"backend"_s)) {
        const QString name = parser.value(u"backend"_s);
        const auto known = std::ranges::find(backends, name, &Backend::name);
        if (known == backends.end()) {
            return u"--backend takes x11, wlroots, mutter, portal-gnome or portal-wlr"_s;
        }
        options.backend = *known;
    }
    options.desktopClient = parser.value(u"desktop-client"_s);
    if (options.backend.wayland && options.desktopClient.isEmpty()) {
        return u"--desktop-client names bench_wayland_desktop, which draws the desktop on Wayland"_s;
    }
    options.rows = parser.value(u"rows"_s);
    options.vncClient = parser.value(u"vnc-client"_s);
    if (!options.backend.wayland && options.vncClient.isEmpty()) {
        return u"--vnc-client names bench_vnc_client, x11vnc's viewer in the small-change scenes"_s;
    }
    if (const std::optional<QString> failure =
            firstFailure({readNumbers(parser, u"cores"_s, 1, 1'024, options.cores),
                          readNumber(parser, u"seconds"_s, 1, 600, options.seconds),
                          readNumber(parser, u"samples"_s, 1, 10'000, options.samples),
                          readNumber(parser, u"idle-seconds"_s, 1, 600, options.idleSeconds),
                          readNumber(parser, u"scene-seconds"_s, 1, 600, options.sceneSeconds),
                          readNumber(parser, u"ffmpeg-quality"_s, 2, 31, options.ffmpegQuality)})) {
        return *failure;
    }
    return options;
}

class SessionBench {
public:
    SessionBench(const Options &options, ChangingScreen &painter, QSize screen)
        : m_options(options), m_screen(screen), m_output(outputFrameSize(screen.width(), screen.height())),
          m_painter(painter)
    {
        m_painter.paintDesktop();
    }

    [[nodiscard]] FrameSize output() const { return m_output; }

    // ffmpeg alone on the moving screen, on those CPUs; none when it is not installed.
    std::optional<FfmpegFigures> measureFfmpeg(FfmpegGrab::Threads threads, const CpuSet &cpus)
    {
        if (!FfmpegGrab::isInstalled()) {
            return std::nullopt;
        }
        FfmpegFigures figures{threads, std::nullopt, std::nullopt};
        Marks marks;
        FfmpegGrab ffmpeg(QRect(QPoint(0, 0), m_screen), m_output, m_options.ffmpegQuality, threads);
        ffmpeg.confine(cpus);
        ffmpeg.onProgress = [&](const FfmpegGrab::Progress &progress) {
            marks.latest = {progress.frames, progress.bytes, progress.cpuSeconds, std::nullopt, progress.at};
            ++marks.count;
            m_wait.notify();
        };
        ffmpeg.onFailed = [&](const QString &description) {
            figures.failure = description;
            m_wait.notify();
        };
        figures.failure = ffmpeg.start();
        if (!figures.failure) {
            figures.stretch = stream(marks, [&] { return figures.failure.has_value(); });
        }
        return figures;
    }

    // ffmpeg on those CPUs with the changes of the latency run: from each to the first frame out
    // of its encoder that differs from the one before. Its grab comes 15 times a second whatever
    // the screen does, and the frames of a still screen are alike to the byte. None when it is
    // not installed.
    std::optional<FfmpegLatency> measureFfmpegLatency(FfmpegGrab::Threads threads, const CpuSet &cpus)
    {
        if (!FfmpegGrab::isInstalled()) {
            return std::nullopt;
        }
        FfmpegLatency figures{threads, std::nullopt, std::nullopt};
        FfmpegGrab ffmpeg(QRect(QPoint(0, 0), m_screen), m_output, m_options.ffmpegQuality, threads,
                          FfmpegGrab::Report::eachFrame);
        ffmpeg.confine(cpus);
        Marks changes;
        std::optional<quint32> last;
        std::optional<QString> &failure = figures.failure;
        ffmpeg.onFrame = [&](const FfmpegGrab::Frame &frame) {
            const std::optional<quint32> before = std::exchange(last, frame.checksum);
            if (before && *before != frame.checksum) {
                changes.latest.at = frame.at;
                ++changes.count;
            }
            m_wait.notify();
        };
        ffmpeg.onFailed = [&](const QString &description) {
            failure = description;
            m_wait.notify();
        };
        failure = ffmpeg.start();
        if (failure) {
            return figures;
        }
        if (!m_wait.until([&] { return last.has_value() || failure.has_value(); }, 10s) || failure) {
            failure = failure.value_or(u"ffmpeg handed out no frame within 10 s"_s);
            return figures;
        }
        figures.latency = latencyOf(changes, [&] { return failure.has_value(); });
        return figures;
    }

    // A fresh pairing code, where tarnwick will find it.
    [[nodiscard]] std::optional<QString> storePairingCode()
    {
        m_pairingCode = generatePairingCode();
        return bench::storePairingCode(m_pairingCode);
    }

    // Starts tarnwick on those CPUs and connects the phone to it with the stored code.
    [[nodiscard]] std::optional<QString> connect(const CpuSet &cpus)
    {
        const Result<HostLaunch, QString> launch = hostLaunch();
        if (!launch) {
            return launch.failure();
        }
        m_frames = {};
        m_phoneEnded.reset();
        m_host =
            std::make_unique<HostProcess>(launch.value().program, launch.value().arguments, launch.value().environment);
        m_host->confine(cpus);
        const Result<quint16, QString> port = m_host->start(40s);
        if (!port) {
            return port.failure();
        }
        if (m_options.backend.onScreen) {
            if (std::optional<QString> failure = m_painter.raise(10s)) {
                return failure;
            }
        }
        m_phone = std::make_unique<client::PhoneClient>(client::ConnectOptions{
            .host = u"127.0.0.1"_s, .port = port.value(), .pairingCode = m_pairingCode, .name = u"bench_session"_s});
        m_phone->onFrame = [this](const QByteArray &jpeg) {
            const Clock::time_point at = Clock::now();
            m_frames.latest = {m_frames.latest.frames + 1, m_frames.latest.bytes + jpeg.size(), hostCpuSeconds(),
                               threadCpuSeconds(m_host->pid(), captureThreadName), at};
            ++m_frames.count;
            m_wait.notify();
        };
        m_phone->onEnded = [this](const std::optional<client::ClientError> &error) {
            m_phoneEnded = error ? error->message : u"The session ended."_s;
            m_wait.notify();
        };
        m_phone->start();
        if (!m_wait.until([this] { return m_frames.count > 0 || m_phoneEnded; }, 20s)) {
            return u"no frame reached the phone within 20 s"_s;
        }
        return m_phoneEnded ? std::optional(u"the phone's session ended: "_s + *m_phoneEnded) : std::nullopt;
    }

    void measureTarnwick(CoreFigures &figures)
    {
        figures.tarnwick = stream(m_frames, [this] { return m_phoneEnded.has_value(); }).value_or(Stretch{});
        figures.memory = residentMemory(m_host->pid());
        // The encoder's pool is made with the capture, and has been at work by now.
        const std::optional<int> all = threadCount(m_host->pid());
        const std::optional<int> helpers = threadCount(m_host->pid(), stripHelperName);
        if (all && helpers) {
            figures.threads = HostThreads{*all, *helpers};
        }
    }

    // One change at a time on a still screen, each waited for at the phone.
    void measureLatency(CoreFigures &figures)
    {
        figures.latency = latencyOf(m_frames, [this] { return m_phoneEnded.has_value(); });
    }

    Idle measureIdle()
    {
        runFor(1s); // the last change's frame, and its acknowledgement
        const qint64 frames = m_frames.count;
        const double cpu = hostCpuSeconds();
        Idle idle;
        idle.seconds = runFor(std::chrono::seconds(m_options.idleSeconds));
        idle.frames = m_frames.count - frames;
        idle.cpuSecondsPerMinute = (hostCpuSeconds() - cpu) * 60 / idle.seconds;
        return idle;
    }

    // tarnwick with the phone in each scene, one after the other.
    void measureScenesOnTarnwick(Figures &figures)
    {
        figures.scenes.emplace();
        for (std::size_t i = 0; i < smallChanges.size() && !m_phoneEnded; ++i) {
            figures.scenes->figures[i].tarnwick =
                runScene(smallChanges[i], m_host->pid(), std::nullopt, [this] { return m_frames.count; });
        }
    }

    // x11vnc on those CPUs and its viewer in each scene, with tarnwick gone: what x11vnc did, or
    // why not.
    void measureScenesOnX11vnc(Figures &figures, const CpuSet &cpus)
    {
        if (!figures.scenes) {
            return;
        }
        if (!VncPeer::isInstalled()) {
            figures.scenes->x11vncMissing = u"x11vnc is not installed: no comparison"_s;
            return;
        }
        VncPeer peer(qEnvironmentVariable("DISPLAY"), m_options.vncClient);
        peer.confine(cpus);
        if (std::optional<QString> failure = peer.start(10s)) {
            figures.scenes->x11vncMissing = std::move(failure);
            return;
        }
        for (std::size_t i = 0; i < smallChanges.size() && !peer.failure(); ++i) {
            figures.scenes->figures[i].x11vnc =
                runScene(smallChanges[i], peer.serverPid(), peer.clientPid(), [&] { return peer.updates(); });
        }
        if (peer.failure()) {
            figures.scenes->x11vncMissing = *peer.failure();
        }
    }

    // Lets the phone leave first, so that the host sees an ordinary end of the session; then
    // tarnwick quits.
    void finish()
    {
        if (m_phone) {
            m_phone->finish();
            m_wait.until([this] { return m_phoneEnded.has_value(); }, 5s);
        }
        if (m_host) {
            m_host->stop();
        }
        m_phone.reset();
        m_host.reset();
    }

    [[nodiscard]] const std::optional<QString> &phoneEnded() const { return m_phoneEnded; }

private:
    // One change at a time on a still screen, each waited for until a mark shows it.
    Latency latencyOf(const Marks &marks, const std::function<bool()> &ended)
    {
        Latency latency;
        runFor(1s); // the last frames of what came before
        for (int sample = 0; sample < m_options.samples && !ended(); ++sample) {
            const qint64 before = marks.count;
            runFor(restBetweenChanges);
            latency.stray += int(marks.count - before);
            const qint64 expected = marks.count + 1;
            m_painter.change(++m_step);
            const std::optional<Clock::time_point> changed = m_painter.shown(m_step, 2s);
            if (!changed) {
                ++latency.unshown;
                continue;
            }
            if (!m_wait.until([&] { return marks.count >= expected || ended(); }, 2s) || ended()) {
                ++latency.missed;
                continue;
            }
            latency.milliseconds.push_back(
                std::chrono::duration<double, std::milli>(marks.latest.at - *changed).count());
        }
        return latency;
    }

    // After the warm-up, from the first mark to the first after the run's time, with the screen
    // changing all along; none when no mark came or the streaming ended.
    std::optional<Stretch> stream(Marks &marks, const std::function<bool()> &ended)
    {
        // The changes pile up on the page: each run starts from the same page, with the same changes.
        m_painter.paintDesktop();
        m_step = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { m_painter.change(++m_step); });
        ticker.start(1000 / 60);
        const auto nextMark = [&]() -> std::optional<Mark> {
            const qint64 seen = marks.count;
            if (!m_wait.until([&] { return marks.count > seen || ended(); }, 5s) || ended()) {
                return std::nullopt;
            }
            return marks.latest;
        };
        runFor(warmUp);
        const std::optional<Mark> from = nextMark();
        if (!from) {
            return std::nullopt;
        }
        runFor(std::chrono::seconds(m_options.seconds));
        const std::optional<Mark> to = nextMark();
        if (!to || to->frames == from->frames) {
            return std::nullopt;
        }
        return Stretch::between(*from, *to);
    }

    [[nodiscard]] double hostCpuSeconds() const { return processCpuSeconds(m_host->pid()).value_or(0); }

    // The scene on a freshly painted page, once its frames have gone out, for the scene's time.
    SceneRun runScene(SmallChange scene, pid_t program, std::optional<pid_t> viewer,
                      const std::function<qint64()> &frames)
    {
        m_painter.paintDesktop();
        runFor(1s);
        int step = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { drawStep(scene, m_painter, ++step); });
        ticker.start(stepInterval(scene));
        const qint64 framesBefore = frames();
        const double cpuBefore = processCpuSeconds(program).value_or(0);
        const std::optional<double> viewerBefore = viewer ? processCpuSeconds(*viewer) : std::nullopt;
        SceneRun run;
        run.seconds = runFor(std::chrono::seconds(m_options.sceneSeconds));
        run.frames = frames() - framesBefore;
        run.cpuSeconds = processCpuSeconds(program).value_or(0) - cpuBefore;
        if (const std::optional<double> viewerAfter = viewer ? processCpuSeconds(*viewer) : std::nullopt;
            viewerBefore && viewerAfter) {
            run.viewerCpuSeconds = *viewerAfter - *viewerBefore;
        }
        return run;
    }

    // How tarnwick is run on this backend: as it is, or as the desktop's user from a copy that
    // user can reach.
    struct HostLaunch {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
    };

    Result<HostLaunch, QString> hostLaunch()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const Backend &backend = m_options.backend;
        const QString platform = backend.onScreen ? u"wayland"_s : u"offscreen"_s;
        if (!backend.asDesktopUser) {
            environment.insert(u"TARNWICK_BACKEND"_s, backend.tarnwickBackend);
            environment.insert(u"QT_QPA_PLATFORM"_s, platform);
            return HostLaunch{m_options.tarnwick, {}, environment};
        }
        const QString user = environment.value(u"TARNWICK_TEST_WAYLAND_USER"_s);
        const QString home = environment.value(u"TARNWICK_TEST_WAYLAND_HOME"_s);
        if (user.isEmpty() || home.isEmpty()) {
            return u"the %1 backend runs tarnwick as the desktop's user: run inside scripts/with-wayland"_s.arg(
                backend.name);
        }
        // The build tree may sit where that user cannot reach (under /root, say).
        m_copies = std::make_unique<QTemporaryDir>();
        const QString copy = m_copies->filePath(u"tarnwick"_s);
        if (!m_copies->isValid() || !QFile::copy(m_options.tarnwick, copy) ||
            !QFile::setPermissions(m_copies->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther)) {
            return u"could not copy %1 where %2 can run it"_s.arg(m_options.tarnwick, user);
        }
        QProcessEnvironment desktop;
        for (const auto &[name, value] : std::initializer_list<std::pair<QString, QString>>{
                 {u"HOME"_s, home},
                 {u"PATH"_s, u"/usr/bin:/bin"_s},
                 {u"LANG"_s, u"C.UTF-8"_s},
                 {u"XDG_RUNTIME_DIR"_s, environment.value(u"TARNWICK_TEST_WAYLAND_RUNTIME_DIR"_s)},
                 {u"XDG_DATA_HOME"_s, home + u"/data"_s},
                 {u"XDG_CONFIG_HOME"_s, home + u"/config"_s},
                 {u"XDG_CACHE_HOME"_s, home + u"/cache"_s},
                 {u"TARNWICK_BACKEND"_s, backend.tarnwickBackend},
                 {u"QT_QPA_PLATFORM"_s, platform},
             }) {
            desktop.insert(name, value);
        }
        for (const QString &name :
             {u"XDG_SESSION_TYPE"_s, u"XDG_CURRENT_DESKTOP"_s, u"WAYLAND_DISPLAY"_s, u"DBUS_SESSION_BUS_ADDRESS"_s,
              u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"ASAN_OPTIONS"_s, u"QT_LOGGING_RULES"_s}) {
            if (environment.contains(name)) {
                desktop.insert(name, environment.value(name));
            }
        }
        // setpriv execs tarnwick: the PID the bench watches is tarnwick's own.
        return HostLaunch{
            u"setpriv"_s, {u"--reuid="_s + user, u"--regid="_s + user, u"--init-groups"_s, u"--"_s, copy}, desktop};
    }

    const Options &m_options;
    QSize m_screen;
    FrameSize m_output;
    ChangingScreen &m_painter;
    std::unique_ptr<QTemporaryDir> m_copies;
    int m_step = 0;
    QString m_pairingCode;
    // Before the phone and the host, whose callbacks use them.
    EventWait m_wait;
    Marks m_frames;
    std::optional<QString> m_phoneEnded;
    std::unique_ptr<HostProcess> m_host;
    std::unique_ptr<client::PhoneClient> m_phone;
};

void printStretch(const char *name, const Stretch &stretch)
{
    std::printf("      %-26s %5.1f frames/s  %6.2f ms CPU per frame", name, stretch.framesPerSecond(),
                stretch.millisecondsPerFrame(stretch.cpuSeconds));
    if (stretch.captureThreadSeconds) {
        std::printf(" (capture threads %.2f ms)", stretch.millisecondsPerFrame(*stretch.captureThreadSeconds));
    }
    std::printf("  JPEG %.0f kB mean\n", stretch.kilobytesPerFrame());
}

// The rows file: a line of tab-separated figures for each run, the X11 ones the Wayland ones are
// set against.
//   BACKEND  WxH  CORES  CPU_MS_PER_FRAME  CAPTURE_THREADS_MS_PER_FRAME  LATENCY_MEDIAN_MS  LATENCY_P95_MS
//   IDLE_S_PER_MINUTE  FFMPEG_CPU_MS_PER_FRAME  FFMPEG_LATENCY_MEDIAN_MS  FFMPEG_ONE_THREAD_LATENCY_MEDIAN_MS
// A figure that could not be had, or was not measured in that run, is "-"; ffmpeg's CPU is that
// on its own threads.
QString sizeName(QSize size)
{
    return u"%1x%2"_s.arg(size.width()).arg(size.height());
}

QString figure(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : u"-"_s;
}

std::optional<Summary> summaryOf(const std::optional<Latency> &latency)
{
    if (!latency || latency->milliseconds.empty()) {
        return std::nullopt;
    }
    return summarise(latency->milliseconds);
}

std::optional<double> cpuPerFrame(const Stretch &stretch)
{
    return stretch.frames > 0 ? std::optional(stretch.millisecondsPerFrame(stretch.cpuSeconds)) : std::nullopt;
}

// ffmpeg's run on its own threads, if it streamed.
const FfmpegFigures *ffmpegOnItsThreads(const CoreFigures &run)
{
    const auto found = std::ranges::find_if(run.ffmpeg, [](const FfmpegFigures &ffmpeg) {
        return ffmpeg.threads == FfmpegGrab::Threads::ffmpegDefault && ffmpeg.stretch && !ffmpeg.failure;
    });
    return found == run.ffmpeg.end() ? nullptr : &*found;
}

std::optional<double> ffmpegLatencyMedian(const CoreFigures &run, FfmpegGrab::Threads threads)
{
    const auto found = std::ranges::find(run.ffmpegLatency, threads, &FfmpegLatency::threads);
    const std::optional<Summary> summary = found == run.ffmpegLatency.end() ? std::nullopt : summaryOf(found->latency);
    return summary ? std::optional(summary->median) : std::nullopt;
}

QString rowOf(const CoreFigures &run, const std::optional<Idle> &idle, QSize screen, const Options &options)
{
    const Stretch &stretch = run.tarnwick;
    const std::optional<Summary> latency = summaryOf(run.latency);
    const FfmpegFigures *ffmpeg = ffmpegOnItsThreads(run);
    return QStringList{options.backend.name,
                       sizeName(screen),
                       QString::number(run.cores),
                       figure(cpuPerFrame(stretch), 2),
                       figure(stretch.frames > 0 && stretch.captureThreadSeconds
                                  ? std::optional(stretch.millisecondsPerFrame(*stretch.captureThreadSeconds))
                                  : std::nullopt,
                              2),
                       figure(latency ? std::optional(latency->median) : std::nullopt, 1),
                       figure(latency ? std::optional(latency->p95) : std::nullopt, 1),
                       figure(idle ? std::optional(idle->cpuSecondsPerMinute) : std::nullopt, 3),
                       figure(ffmpeg ? cpuPerFrame(*ffmpeg->stretch) : std::nullopt, 2),
                       figure(ffmpegLatencyMedian(run, FfmpegGrab::Threads::ffmpegDefault), 1),
                       figure(ffmpegLatencyMedian(run, FfmpegGrab::Threads::one), 1)}
        .join(u'\t');
}

// The whole process's CPU per frame of the last X11 row of that size and cores in the file, if any.
std::optional<double> x11CpuPerFrame(const QString &rows, QSize screen, int cores)
{
    QFile file(rows);
    if (rows.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::optional<double> found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        bool ok = false;
        const double value = fields.size() >= 4 ? fields[3].toDouble(&ok) : 0;
        if (ok && fields[0] == "x11" && fields[1] == sizeName(screen).toUtf8() &&
            fields[2] == QByteArray::number(cores)) {
            found = value;
        }
    }
    return found;
}

bool appendRows(const QString &rows, const QStringList &lines)
{
    QFile file(rows);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) &&
           std::ranges::all_of(lines, [&](const QString &line) { return file.write((line + u'\n').toUtf8()) > 0; });
}

// At most this many times the X11 row's CPU per frame on a Wayland backend.
constexpr double waylandCpuRatioTarget = 1.2;

void printScenes(const Scenes &scenesFigures, int cores, const Options &options)
{
    std::printf("  scenes, CPU seconds per minute, %d s each, %d cores: tarnwick with the phone, then x11vnc serving "
                "our viewer\n",
                options.sceneSeconds, cores);
    std::printf("    x11vnc -display %s -rfbport PORT %s\n", qPrintable(qEnvironmentVariable("DISPLAY")),
                qPrintable(VncPeer::serverArguments.join(u' ')));
    if (scenesFigures.x11vncMissing) {
        std::printf("    x11vnc: %s\n", qPrintable(*scenesFigures.x11vncMissing));
    }
    for (std::size_t i = 0; i < smallChanges.size(); ++i) {
        const bool small = smallChanges[i] == SmallChange::block;
        std::printf("    %s\n", describe(smallChanges[i]));
        const SceneFigures &figures = scenesFigures.figures[i];
        std::optional<double> tarnwick;
        if (figures.tarnwick) {
            tarnwick = SceneRun::perMinute(figures.tarnwick->cpuSeconds, figures.tarnwick->seconds);
            const QByteArray note =
                small ? QByteArray() : u"   (target ≤ %1 s)"_s.arg(oneCharacterSecondsTarget).toUtf8();
            std::printf("      tarnwick  %5.1f frames/s   %7.3f s CPU per minute%s\n", figures.tarnwick->perSecond(),
                        *tarnwick, note.constData());
        }
        if (!figures.x11vnc) {
            continue;
        }
        const double x11vnc = SceneRun::perMinute(figures.x11vnc->cpuSeconds, figures.x11vnc->seconds);
        std::printf("      x11vnc    %5.1f updates/s  %7.3f s CPU per minute", figures.x11vnc->perSecond(), x11vnc);
        if (figures.x11vnc->viewerCpuSeconds) {
            std::printf(" (our viewer %.3f s, not counted)",
                        SceneRun::perMinute(*figures.x11vnc->viewerCpuSeconds, figures.x11vnc->seconds));
        }
        std::printf("\n");
        if (tarnwick && x11vnc > 0) {
            const QByteArray note = small ? u"   (target ≤ %1)"_s.arg(smallChangeRatioTarget).toUtf8() : QByteArray();
            std::printf("      tarnwick's CPU per minute against x11vnc's: %.2f%s\n", *tarnwick / x11vnc,
                        note.constData());
        }
    }
}

void printLatency(const char *name, const Latency &latency, const QByteArray &note)
{
    if (latency.milliseconds.empty()) {
        std::printf("      %-11s no change came through\n", name);
    } else {
        const Summary summary = summarise(latency.milliseconds);
        std::printf("      %-11s median %6.1f ms, p95 %6.1f ms, %zu changes%s\n", name, summary.median, summary.p95,
                    latency.milliseconds.size(), note.constData());
    }
    if (latency.unshown > 0) {
        std::printf("        %d changes the display server did not say it had shown within 2 s\n", latency.unshown);
    }
    if (latency.missed > 0 || latency.stray > 0) {
        std::printf("        %d changes brought no frame within 2 s; %d frames came while the screen was still\n",
                    latency.missed, latency.stray);
    }
}

void reportRun(const CoreFigures &run, QSize screen, const Options &options)
{
    const Targets targets = targetsFor(screen, run.cores);
    std::printf("  %d cores: tarnwick and ffmpeg, one after the other, each on CPUs %s alone\n", run.cores,
                qPrintable(run.cpus));
    std::printf("    streaming, the screen changing 60 times a second, %d s each\n", options.seconds);
    if (options.backend.wayland) {
        std::printf("      ffmpeg: no comparison on Wayland (its x11grab reads an X display alone)\n");
    } else if (run.ffmpeg.empty()) {
        std::printf("      ffmpeg is not installed: no comparison\n");
    }
    for (const FfmpegFigures &ffmpeg : run.ffmpeg) {
        const QString name = u"ffmpeg -q:v %1%2"_s.arg(options.ffmpegQuality)
                                 .arg(ffmpeg.threads == FfmpegGrab::Threads::one ? u", one thread"_s : QString());
        if (ffmpeg.failure || !ffmpeg.stretch) {
            std::printf("      %s: %s\n", qPrintable(name),
                        qPrintable(ffmpeg.failure.value_or(u"encoded no frames"_s)));
            continue;
        }
        printStretch(qPrintable(name), *ffmpeg.stretch);
    }
    if (run.tarnwick.frames == 0) {
        std::printf("      tarnwick: streamed no frames\n");
    } else {
        printStretch("tarnwick", run.tarnwick);
        const double tarnwick = run.tarnwick.millisecondsPerFrame(run.tarnwick.cpuSeconds);
        for (const FfmpegFigures &ffmpeg : run.ffmpeg) {
            if (ffmpeg.failure || !ffmpeg.stretch) {
                continue;
            }
            const bool own = ffmpeg.threads == FfmpegGrab::Threads::ffmpegDefault;
            const double ratio = tarnwick / ffmpeg.stretch->millisecondsPerFrame(ffmpeg.stretch->cpuSeconds);
            const QByteArray note =
                own ? targetNote(ratio <= targets.cpuRatio, u"≤ %1"_s.arg(targets.cpuRatio)) : QByteArray();
            std::printf("        its CPU per frame against ffmpeg's on %s: %.2f%s\n",
                        own ? "its own threads" : "one thread", ratio, note.constData());
        }
        if (options.backend.wayland) {
            const std::optional<double> x11 = x11CpuPerFrame(options.rows, screen, run.cores);
            if (!x11) {
                std::printf("        no X11 row of this size and cores to set it against (run x11 first)\n");
            } else {
                const double ratio = tarnwick / *x11;
                std::printf(
                    "        its CPU per frame against the X11 row's %.2f ms: %.2f×%s\n", *x11, ratio,
                    targetNote(ratio <= waylandCpuRatioTarget, u"≤ %1×"_s.arg(waylandCpuRatioTarget)).constData());
            }
        }
    }
    if (run.threads) {
        const int most = run.cores - 1;
        std::printf("      tarnwick's threads: %d, %d of them the encoder's strip helpers%s\n", run.threads->all,
                    run.threads->stripHelpers,
                    targetNote(run.threads->stripHelpers <= most, u"helpers ≤ cores − 1 = %1"_s.arg(most)).constData());
    }
    if (run.memory) {
        const QByteArray note = targets.peakMegabytes ? targetNote(run.memory->peakMegabytes < *targets.peakMegabytes,
                                                                   u"peak < %1 MB"_s.arg(*targets.peakMegabytes))
                                                      : QByteArray();
        std::printf("      tarnwick's memory after streaming: resident %.1f MB, peak %.1f MB%s\n",
                    run.memory->megabytes, run.memory->peakMegabytes, note.constData());
    }

    std::printf("    latency, from a change on a still screen, %d changes each\n", options.samples);
    const std::optional<Summary> latency = summaryOf(run.latency);
    const QByteArray note = latency && targets.medianLatencyMilliseconds
                                ? targetNote(latency->median <= *targets.medianLatencyMilliseconds,
                                             u"median ≤ %1 ms"_s.arg(*targets.medianLatencyMilliseconds))
                                : QByteArray();
    std::printf("      to the last byte of tarnwick's frame at the phone\n");
    printLatency("tarnwick", run.latency, note);
    if (!run.ffmpegLatency.empty()) {
        std::printf(
            "      to ffmpeg's encoder handing out the first frame that differs (its grab comes every 1/15 s)\n");
    }
    for (const FfmpegLatency &ffmpeg : run.ffmpegLatency) {
        const char *name = ffmpeg.threads == FfmpegGrab::Threads::one ? "one thread" : "its threads";
        if (ffmpeg.failure || !ffmpeg.latency) {
            std::printf("      %-11s %s\n", name, qPrintable(ffmpeg.failure.value_or(u"measured nothing"_s)));
        } else {
            printLatency(name, *ffmpeg.latency, QByteArray());
        }
    }
}

void report(const Figures &figures, QSize screen, FrameSize output, const Options &options)
{
    std::printf("%s, %d×%d main display, frames of %d×%d\n", qPrintable(options.backend.name), screen.width(),
                screen.height(), output.width, output.height);
    for (const CoreFigures &run : figures.runs) {
        reportRun(run, screen, options);
    }
    if (figures.idle) {
        const Targets targets = targetsFor(screen, figures.runs.front().cores);
        const Idle &idle = *figures.idle;
        const QByteArray note = targetNote(idle.cpuSecondsPerMinute < targets.idleSecondsPerMinute,
                                           u"< %1 s"_s.arg(targets.idleSecondsPerMinute));
        std::printf("  idle, still screen with the phone connected, %.1f s, %d cores\n", idle.seconds,
                    figures.runs.front().cores);
        std::printf("    %lld frames, %.3f s CPU per minute%s\n", static_cast<long long>(idle.frames),
                    idle.cpuSecondsPerMinute, note.constData());
    }
    if (figures.scenes) {
        printScenes(*figures.scenes, figures.runs.front().cores, options);
    }
}

// The desktop on X11's root window as the painter draws it at once.
class X11Screen final : public ChangingScreen {
public:
    X11Screen(const X11Connection &connection, QSize size) : m_painter(connection, size) {}

    void paintDesktop() override
    {
        m_painter.paintDesktop();
        m_shownStep = 0;
    }
    void change(int step) override
    {
        m_painter.change(step);
        m_shownStep = step;
        m_shownAt = Clock::now();
    }
    void blinkCursor(int step) override { m_painter.blinkCursor(step); }
    std::optional<Clock::time_point> shown(int step, std::chrono::milliseconds) override
    {
        return m_shownStep >= step ? std::optional(m_shownAt) : std::nullopt;
    }
    // The root window is below every other already; tarnwick's own is kept off screen.
    std::optional<QString> raise(std::chrono::milliseconds) override { return std::nullopt; }
    [[nodiscard]] std::optional<QString> failure() const override { return std::nullopt; }

private:
    DesktopPainter m_painter;
    int m_shownStep = 0;
    Clock::time_point m_shownAt;
};

// The screen of the backend's desktop, and its size.
Result<QSize, QString> openScreen(const Options &options, std::unique_ptr<X11Connection> &connection,
                                  std::unique_ptr<ChangingScreen> &screen)
{
    if (options.backend.wayland) {
        auto desktop = std::make_unique<WaylandDesktop>(options.desktopClient);
        Result<QSize, QString> size = desktop->start(10s);
        screen = std::move(desktop);
        return size;
    }
    Result<std::unique_ptr<X11Connection>, QString> opened = X11Connection::open({});
    if (!opened) {
        return opened.failure();
    }
    connection = std::move(opened).value();
    Result<QSize, QString> size = DesktopPainter::wholeScreen(*connection);
    if (size) {
        screen = std::make_unique<X11Screen>(*connection, size.value());
    }
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"The real tarnwick program with a phone, beside ffmpeg, on this X display."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"tarnwick"_s, u"The tarnwick program to run."_s, u"path"_s},
        {u"backend"_s, u"x11 (the default), wlroots, mutter, portal-gnome or portal-wlr."_s, u"name"_s},
        {u"desktop-client"_s, u"bench_wayland_desktop, which draws the desktop on Wayland."_s, u"path"_s},
        {u"vnc-client"_s, u"bench_vnc_client, x11vnc's viewer in the small-change scenes (X11)."_s, u"path"_s},
        {u"scene-seconds"_s, u"How long each program is watched in each small-change scene (20)."_s, u"seconds"_s},
        {u"rows"_s, u"A file the figures are appended to, a line a run; Wayland rows are set against X11's."_s,
         u"file"_s},
        {u"cores"_s, u"Confine tarnwick and ffmpeg to this many CPUs, a run each time it is given (4, then 2)."_s,
         u"count"_s},
        {u"seconds"_s, u"How long each streaming run lasts (10)."_s, u"seconds"_s},
        {u"samples"_s, u"How many changes the latency is measured on (100)."_s, u"count"_s},
        {u"idle-seconds"_s, u"How long the still screen is watched (10)."_s, u"seconds"_s},
        {u"ffmpeg-quality"_s, u"ffmpeg's -q:v, 2 to 31 (10)."_s, u"scale"_s},
    });
    parser.process(application);
    const Result<Options, QString> options = parseOptions(parser);
    if (!options) {
        std::fprintf(stderr, "bench_session: %s\n", qPrintable(options.failure()));
        return 2;
    }

    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<ChangingScreen> painter;
    const Result<QSize, QString> screen = openScreen(options.value(), connection, painter);
    if (!screen) {
        std::fprintf(stderr, "bench_session: %s\n", qPrintable(screen.failure()));
        return 1;
    }

    const std::optional<CpuSet> allowed = CpuSet::allowed();
    if (!allowed) {
        std::fprintf(stderr, "bench_session: the CPUs this process may run on could not be read\n");
        return 1;
    }
    SessionBench bench(options.value(), *painter, screen.value());
    if (const std::optional<QString> failure = bench.storePairingCode()) {
        std::fprintf(stderr, "bench_session: %s\n", qPrintable(*failure));
        return 1;
    }
    const bool wayland = options.value().backend.wayland;
    Figures figures;
    QStringList failures;
    for (const int cores : options.value().cores) {
        const std::optional<CpuSet> cpus = allowed->first(cores);
        if (!cpus) {
            failures.append(u"%1 cores: this bench may run on %2 CPUs alone (%3)"_s.arg(cores)
                                .arg(allowed->size())
                                .arg(allowed->describe()));
            continue;
        }
        CoreFigures run{.cores = cores, .cpus = cpus->describe()};
        for (const FfmpegGrab::Threads threads : {FfmpegGrab::Threads::ffmpegDefault, FfmpegGrab::Threads::one}) {
            if (wayland) {
                break;
            }
            if (std::optional<FfmpegFigures> ffmpeg = bench.measureFfmpeg(threads, *cpus)) {
                run.ffmpeg.push_back(*std::move(ffmpeg));
            }
        }
        for (const FfmpegGrab::Threads threads : {FfmpegGrab::Threads::ffmpegDefault, FfmpegGrab::Threads::one}) {
            if (wayland) {
                break;
            }
            if (std::optional<FfmpegLatency> latency = bench.measureFfmpegLatency(threads, *cpus)) {
                run.ffmpegLatency.push_back(*std::move(latency));
            }
        }
        if (const std::optional<QString> failure = bench.connect(*cpus)) {
            bench.finish();
            failures.append(u"%1 cores: %2"_s.arg(cores).arg(*failure));
            continue;
        }
        bench.measureTarnwick(run);
        bench.measureLatency(run);
        // Idle and the scenes once, with the first run that connects.
        const bool first = figures.runs.empty();
        if (first) {
            figures.idle = bench.measureIdle();
            if (!wayland) {
                bench.measureScenesOnTarnwick(figures);
            }
        }
        if (const std::optional<QString> &ended = bench.phoneEnded()) {
            failures.append(u"%1 cores: the phone's session ended early: %2"_s.arg(cores).arg(*ended));
        }
        bench.finish();
        if (first) {
            bench.measureScenesOnX11vnc(figures, *cpus);
        }
        figures.runs.push_back(std::move(run));
    }
    if (!figures.runs.empty()) {
        report(figures, screen.value(), bench.output(), options.value());
    }
    QStringList rows;
    for (const CoreFigures &run : figures.runs) {
        rows.append(
            rowOf(run, &run == &figures.runs.front() ? figures.idle : std::nullopt, screen.value(), options.value()));
    }
    if (!options.value().rows.isEmpty() && !rows.isEmpty() && !appendRows(options.value().rows, rows)) {
        failures.append(u"could not add the figures to %1"_s.arg(options.value().rows));
    }
    if (const std::optional<QString> failure = painter->failure()) {
        failures.append(u"the screen stopped changing as told: %1"_s.arg(*failure));
    }
    for (const QString &failure : std::as_const(failures)) {
        std::fprintf(stderr, "bench_session: %s\n", qPrintable(failure));
    }
    return failures.isEmpty() ? 0 : 1;
}
