// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Screen capture costs on a private Xvfb of each size, printed, never judged:
//
//   per frame:  grab (MIT-SHM with the pointer drawn in), scale and convert to 4:2:0 planes
//               by the encoder and by libyuv's filter as the encoder had it before, compress,
//               and the total, and the encoder's whole frame as the capture makes it (grab and
//               encode(), scaling in strips too); median and 95th percentile of wall time and the
//               median of the process's CPU time (the encoder's helpers work for it), with the JPEG size
//   streaming:  the real capture with the screen changing all the time: frames per second and
//               capture-thread CPU per frame
//               and the resident memory of this process while it streams
//   idle:       the real capture with a still screen: frames and CPU seconds per minute
//   small changes: the real capture under the small-change scenes (SmallChanges.h), CPU seconds
//               per minute of its thread and of the process, then x11vnc serving the same scenes
//               to bench_vnc_client (beside this program), its CPU per minute, and the ratio
//   fidelity:   a test page drawn in memory (small text, 1-px line gratings, a smooth field)
//               encoded: PSNR of the decoded frame against the exact area average of the page,
//               JPEG bytes and time per frame; libyuv's filter, before, beside it, and ffmpeg's
//               bicubic scale and Motion JPEG at its best quality whose frame is no larger
//   chroma:     the scaled page compressed 4:2:0 and 4:4:4 at quality 62: size, time, and how
//               close the decoded marks come to the original (PSNR over the whole frame and
//               over the coloured marks alone, where halved chroma shows first)
//
//   bench_capture [--frames N] [--seconds S] [--size WxH]...
//       defaults: 200 frames, 10 s each of streaming and idle, screens of 1920×1080, 2560×1440,
//       3840×2160 and 5120×2880

#include "bench/BenchOptions.h"
#include "bench/ChildProcess.h"
#include "bench/DesktopPainter.h"
#include "bench/EventLoop.h"
#include "bench/FfmpegScale.h"
#include "bench/LibyuvEncoder.h"
#include "bench/ProcessFigures.h"
#include "bench/SmallChanges.h"
#include "bench/Statistics.h"
#include "bench/TestPage.h"
#include "bench/VncPeer.h"

#include "Tarnwick/capture/AreaScaler.h"
#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11ScreenCapture.h"
#include "Tarnwick/platform/linux/X11ScreenGrabber.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <turbojpeg.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::bench;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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
    ~Server() { stopChild(m_process); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    [[nodiscard]] const QByteArray &name() const { return m_name; }

private:
    QProcess m_process;
    QByteArray m_name;
};

// The CPU seconds so far of the capture thread, "Pellomark.capture", and of the encoder's strip
// helpers, "Pellomark.strip", which work for it.
double captureThreadCpuSeconds()
{
    return threadCpuSeconds(getpid(), "Pellomark.").value_or(0);
}

// The process's CPU time: the encoder shares its work out to helper threads, whose time counts.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One way from a screen image to a JPEG, timed frame by frame: wall time, and the process's CPU
// time, which other work on the machine moves less.
struct Path {
    const char *name;
    std::function<bool(const BgraImageView &)> toPlanes;
    std::function<std::optional<QByteArray>()> compressPlanes;
    std::vector<double> scale, scaleCpu, compress, total, totalCpu, bytes;
};

template <typename Encoder>
Path pathOf(const char *name, Encoder &encoder)
{
    return {name,
            [&encoder](const BgraImageView &image) { return encoder.toPlanes(image); },
            [&encoder] { return encoder.compressPlanes(); },
            {},
            {},
            {},
            {},
            {},
            {}};
}

void perFrame(const X11Connection &connection, DesktopPainter &painter, QSize size, const Options &options)
{
    // The pointer image needs XFIXES 2, as the real capture asks for.
    free(xcb_xfixes_query_version_reply(connection.get(), xcb_xfixes_query_version(connection.get(), 2, 0), nullptr));
    X11ScreenGrabber grabber(connection, size);
    const FrameSize source{size.width(), size.height()};
    FrameEncoder encoder(source);
    LibyuvEncoder before(source);
    Path paths[] = {pathOf("the encoder", encoder), pathOf("libyuv's filter, before", before)};
    std::vector<double> grabs;
    // The whole frame as the capture makes it: encode() shares the scaling out to the strips as
    // well, so each strip compresses rows its own thread has just made.
    std::vector<double> captured, capturedCpu;
    const QRect rectangle(QPoint(0, 0), size);
    for (int frame = 0; frame < options.frames; ++frame) {
        painter.change(frame);
        {
            const Clock::time_point start = Clock::now();
            const double startCpu = cpuMilliseconds();
            ImageDamage damage = ImageDamage::all(size);
            const std::optional<BgraImageView> image = grabber.grab(rectangle, damage);
            if (!image || !encoder.encode(*image, damage)) {
                std::printf("  the grab or the encode failed\n");
                return;
            }
            captured.push_back(milliseconds(Clock::now() - start));
            capturedCpu.push_back(cpuMilliseconds() - startCpu);
        }
        for (Path &path : paths) {
            const Clock::time_point start = Clock::now();
            const double startCpu = cpuMilliseconds();
            ImageDamage damage = ImageDamage::all(size); // the whole grab, each time
            const std::optional<BgraImageView> image = grabber.grab(rectangle, damage);
            const Clock::time_point grabbed = Clock::now();
            const double grabbedCpu = cpuMilliseconds();
            if (!image || !path.toPlanes(*image)) {
                std::printf("  the grab or the conversion failed\n");
                return;
            }
            const Clock::time_point converted = Clock::now();
            const double convertedCpu = cpuMilliseconds();
            const std::optional<QByteArray> jpeg = path.compressPlanes();
            const Clock::time_point compressed = Clock::now();
            grabs.push_back(milliseconds(grabbed - start));
            path.scale.push_back(milliseconds(converted - grabbed));
            path.scaleCpu.push_back(convertedCpu - grabbedCpu);
            path.compress.push_back(milliseconds(compressed - converted));
            path.total.push_back(milliseconds(compressed - start));
            path.totalCpu.push_back(cpuMilliseconds() - startCpu);
            path.bytes.push_back(jpeg ? double(jpeg->size()) : 0);
        }
    }
    const Summary grab = summarise(grabs);
    const FrameSize output = encoder.outputSize();
    std::printf("  per frame, %d frames, to %d×%d (ms, wall median / p95, CPU median)%s\n", options.frames,
                output.width, output.height, grabber.usesSharedMemory() ? "" : ", without shared memory");
    std::printf("    grab with pointer         %6.2f / %6.2f\n", grab.median, grab.p95);
    for (const Path &path : paths) {
        const Summary scale = summarise(path.scale);
        const Summary compress = summarise(path.compress);
        const Summary total = summarise(path.total);
        const Summary bytes = summarise(path.bytes);
        std::printf("    %s:\n", path.name);
        std::printf("      scale and convert       %6.2f / %6.2f, CPU %6.2f\n", scale.median, scale.p95,
                    summarise(path.scaleCpu).median);
        std::printf("      compress                %6.2f / %6.2f\n", compress.median, compress.p95);
        std::printf("      total                   %6.2f / %6.2f, CPU %6.2f   JPEG %.0f / %.0f bytes\n", total.median,
                    total.p95, summarise(path.totalCpu).median, bytes.median, bytes.p95);
        if (&path == &paths[0]) {
            const Summary whole = summarise(captured);
            std::printf("      as captured, encode()   %6.2f / %6.2f, CPU %6.2f\n", whole.median, whole.p95,
                        summarise(capturedCpu).median);
        }
    }
}

struct Fidelity {
    double whole;
    double marks;
};

// Peak signal-to-noise ratio in dB over the RGB channels of the pixels chosen.
Fidelity fidelity(const std::vector<std::uint8_t> &original, const std::vector<std::uint8_t> &decoded)
{
    double whole = 0;
    double marks = 0;
    std::size_t markCount = 0;
    for (std::size_t at = 0; at + 4 <= original.size(); at += 4) {
        double error = 0;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const double difference = double(original[at + channel]) - double(decoded[at + channel]);
            error += difference * difference;
        }
        whole += error;
        // Bluish ink: blue well above red, as the links on the page.
        if (original[at] > original[at + 2] + 60) {
            marks += error;
            ++markCount;
        }
    }
    const auto psnr = [](double squared, std::size_t samples) {
        return samples == 0 || squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(samples) / squared);
    };
    return {psnr(whole, original.size() / 4 * 3), psnr(marks, markCount * 3)};
}

// How much of source pixel i output pixel o covers, in source pixels.
double coverage(int o, int i, int from, int to)
{
    const double start = double(o) * from / to;
    const double end = double(o + 1) * from / to;
    return std::max(0.0, std::min(end, double(i + 1)) - std::max(start, double(i)));
}

// The exact area average of the page's blue, green and red at the output size, in doubles:
// across each row first, then down.
std::vector<double> areaAverage(const QImage &page, FrameSize to)
{
    const int width = page.width();
    const int height = page.height();
    const double across = double(width) / to.width;
    const double down = double(height) / to.height;
    std::vector<double> rows(std::size_t(height) * std::size_t(to.width) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *line = page.constScanLine(y);
        for (int o = 0; o < to.width; ++o) {
            const int first = int(std::floor(o * across));
            const int last = std::min(width, int(std::ceil((o + 1) * across)));
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int i = first; i < last; ++i) {
                    sum += coverage(o, i, width, to.width) * line[i * 4 + c];
                }
                rows[(std::size_t(y) * std::size_t(to.width) + std::size_t(o)) * 3 + std::size_t(c)] = sum / across;
            }
        }
    }
    std::vector<double> result(std::size_t(to.height) * std::size_t(to.width) * 3);
    for (int r = 0; r < to.height; ++r) {
        const int first = int(std::floor(r * down));
        const int last = std::min(height, int(std::ceil((r + 1) * down)));
        for (int j = first; j < last; ++j) {
            const double weight = coverage(r, j, height, to.height) / down;
            for (std::size_t x = 0; x < std::size_t(to.width) * 3; ++x) {
                result[std::size_t(r) * std::size_t(to.width) * 3 + x] +=
                    weight * rows[std::size_t(j) * std::size_t(to.width) * 3 + x];
            }
        }
    }
    return result;
}

// PSNR in dB of a JPEG's blue, green and red against the reference: over the whole frame, then
// over each third of its rows, where the page has its text, its gratings and its smooth field.
struct PagePsnr {
    double whole = 0;
    double thirds[3] = {};
};

PagePsnr psnr(tjhandle decompressor, const QByteArray &jpeg, FrameSize size, const std::vector<double> &reference)
{
    std::vector<std::uint8_t> decoded(std::size_t(size.width) * std::size_t(size.height) * 4);
    if (tjDecompress2(decompressor, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                      static_cast<unsigned long>(jpeg.size()), decoded.data(), size.width, size.width * 4, size.height,
                      TJPF_BGRX, 0) != 0) {
        return {};
    }
    const auto score = [](double squared, std::size_t samples) {
        return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(samples) / squared);
    };
    double squared[3] = {};
    std::size_t samples[3] = {};
    for (std::size_t pixel = 0; pixel < decoded.size() / 4; ++pixel) {
        const std::size_t third =
            std::min<std::size_t>(2, pixel / std::size_t(size.width) * 3 / std::size_t(size.height));
        for (std::size_t c = 0; c < 3; ++c) {
            const double difference = double(decoded[pixel * 4 + c]) - reference[pixel * 3 + c];
            squared[third] += difference * difference;
        }
        samples[third] += 3;
    }
    return {score(squared[0] + squared[1] + squared[2], reference.size()),
            {score(squared[0], samples[0]), score(squared[1], samples[1]), score(squared[2], samples[2])}};
}

// ffmpeg's bicubic scale and Motion JPEG at the smallest -q:v (the best quality) whose frame is no
// larger than the encoder's, scored as the encoder is; its CPU per frame leaves its start-up out.
void ffmpegFidelity(const QImage &page, FrameSize output, qsizetype budget, const std::vector<double> &reference,
                    tjhandle decompressor, int frames)
{
    std::optional<FfmpegFrame> fitting;
    int quality = 2;
    for (; quality <= 31; ++quality) {
        fitting = ffmpegFrame(page, output, quality, 1);
        if (!fitting) {
            std::printf("    ffmpeg failed (is it installed?)\n");
            return;
        }
        if (fitting->jpeg.size() <= budget) {
            break;
        }
    }
    if (quality > 31) {
        std::printf("    ffmpeg: no -q:v gives a frame of at most %lld bytes\n", static_cast<long long>(budget));
        return;
    }
    frames = std::max(frames, 2);
    const std::optional<FfmpegFrame> timed = ffmpegFrame(page, output, quality, frames);
    const double cpu = timed ? (timed->cpuMilliseconds - fitting->cpuMilliseconds) / (frames - 1) : 0;
    const PagePsnr score = psnr(decompressor, fitting->jpeg, output, reference);
    std::printf("    %-26s PSNR %5.1f dB (text %4.1f, gratings %4.1f, smooth %4.1f)  %7lld bytes  -q:v %d, CPU "
                "%6.2f ms (%d frames, one thread)\n",
                "ffmpeg bicubic + mjpeg", score.whole, score.thirds[0], score.thirds[1], score.thirds[2],
                static_cast<long long>(fitting->jpeg.size()), quality, cpu, frames);
}

void testPageFidelity(QSize size, const Options &options)
{
    const QImage page = drawTestPage(size);
    const BgraImageView image{page.constBits(), page.bytesPerLine(), page.width(), page.height()};
    const FrameSize source{size.width(), size.height()};
    const FrameSize output = outputFrameSize(size.width(), size.height());
    const std::vector<double> reference = areaAverage(page, output);
    tjhandle decompressor = tjInitDecompress();
    std::printf("  test page to %d×%d: PSNR against its exact area average, JPEG, time per frame (wall median / "
                "p95, CPU median)\n",
                output.width, output.height);
    FrameEncoder encoder(source);
    LibyuvEncoder before(source);
    Path paths[] = {pathOf("the encoder", encoder), pathOf("libyuv's filter, before", before)};
    const int frames = std::min(options.frames, 50);
    qsizetype encoderBytes = 0;
    for (Path &path : paths) {
        std::optional<QByteArray> jpeg;
        for (int frame = 0; frame < frames; ++frame) {
            const Clock::time_point start = Clock::now();
            const double startCpu = cpuMilliseconds();
            jpeg = path.toPlanes(image) ? path.compressPlanes() : std::nullopt;
            path.total.push_back(milliseconds(Clock::now() - start));
            path.totalCpu.push_back(cpuMilliseconds() - startCpu);
        }
        const Summary time = summarise(path.total);
        const PagePsnr score = jpeg ? psnr(decompressor, *jpeg, output, reference) : PagePsnr{};
        if (&path == &paths[0]) {
            encoderBytes = jpeg ? jpeg->size() : 0;
        }
        std::printf("    %-26s PSNR %5.1f dB (text %4.1f, gratings %4.1f, smooth %4.1f)  %7lld bytes  %6.2f / %6.2f "
                    "ms, CPU %6.2f ms\n",
                    path.name, score.whole, score.thirds[0], score.thirds[1], score.thirds[2],
                    jpeg ? static_cast<long long>(jpeg->size()) : 0LL, time.median, time.p95,
                    summarise(path.totalCpu).median);
    }
    ffmpegFidelity(page, output, encoderBytes, reference, decompressor, frames);
    tjDestroy(decompressor);
}

void chroma(const X11Connection &connection, QSize size)
{
    X11ScreenGrabber grabber(connection, size);
    ImageDamage damage(size);
    const std::optional<BgraImageView> image = grabber.grab(QRect(QPoint(0, 0), size), damage);
    if (!image) {
        return;
    }
    const FrameSize output = outputFrameSize(size.width(), size.height());
    std::vector<std::uint8_t> scaled(std::size_t(output.width) * std::size_t(output.height) * 4);
    const AreaScaler scaler(FrameSize{image->width, image->height}, output, 4);
    AreaScaler::Scratch scratch = scaler.makeScratch();
    scaler.scale(image->pixels, int(image->bytesPerLine), scaled.data(), output.width * 4, scratch);
    tjhandle compressor = tjInitCompress();
    tjhandle decompressor = tjInitDecompress();
    std::printf("  chroma at quality 62, %d×%d\n", output.width, output.height);
    for (const auto &[sampling, name] : {std::pair(TJSAMP_420, "4:2:0"), std::pair(TJSAMP_444, "4:4:4")}) {
        unsigned char *jpeg = nullptr;
        unsigned long bytes = 0;
        const Clock::time_point start = Clock::now();
        tjCompress2(compressor, scaled.data(), output.width, output.width * 4, output.height, TJPF_BGRX, &jpeg, &bytes,
                    sampling, 62, 0);
        const double compressMs = milliseconds(Clock::now() - start);
        std::vector<std::uint8_t> decoded(scaled.size());
        tjDecompress2(decompressor, jpeg, bytes, decoded.data(), output.width, output.width * 4, output.height,
                      TJPF_BGRX, 0);
        const Fidelity result = fidelity(scaled, decoded);
        std::printf("    %s  %7lu bytes  %5.2f ms  PSNR %.1f dB, coloured marks %.1f dB\n", name, bytes, compressMs,
                    result.whole, result.marks);
        tjFree(jpeg);
    }
    tjDestroy(decompressor);
    tjDestroy(compressor);
}

// The scene on a freshly painted page, once its frames have gone, for the time given: CPU seconds
// per minute of the process (the capture thread's too, when given, else our viewer's), and the
// frames or updates a second.
struct SceneCpu {
    double perMinute = 0;
    double otherPerMinute = 0;
    double perSecond = 0;
};

SceneCpu runScene(SmallChange scene, DesktopPainter &painter, int seconds, pid_t process,
                  const std::function<double()> &other, const std::function<qint64()> &frames)
{
    painter.paintDesktop();
    runFor(500ms);
    int step = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { drawStep(scene, painter, ++step); });
    ticker.start(stepInterval(scene));
    const qint64 framesBefore = frames();
    const double cpu = processCpuSeconds(process).value_or(0);
    const double otherCpu = other();
    const double ran = runFor(std::chrono::seconds(seconds));
    return {(processCpuSeconds(process).value_or(0) - cpu) * 60 / ran, (other() - otherCpu) * 60 / ran,
            double(frames() - framesBefore) / ran};
}

// The capture, then x11vnc, under each small-change scene; the capture is stopped on the way.
void smallChangeScenes(X11ScreenCapture &capture, const int &frames, const QByteArray &display, DesktopPainter &painter,
                       const Options &options)
{
    std::printf("  small changes, CPU seconds per minute, %d s each: the capture here, then x11vnc serving our "
                "viewer\n",
                options.seconds);
    std::array<SceneCpu, smallChanges.size()> captured{};
    for (std::size_t i = 0; i < smallChanges.size(); ++i) {
        captured[i] = runScene(smallChanges[i], painter, options.seconds, getpid(), captureThreadCpuSeconds,
                               [&] { return qint64(frames); });
    }
    capture.stop();
    std::array<std::optional<SceneCpu>, smallChanges.size()> served{};
    const QString viewer = QCoreApplication::applicationDirPath() + u"/bench_vnc_client"_s;
    std::printf("    x11vnc -display %s -rfbport PORT %s\n", display.constData(),
                qPrintable(VncPeer::serverArguments.join(u' ')));
    if (!VncPeer::isInstalled()) {
        std::printf("    x11vnc is not installed: no comparison\n");
    } else {
        VncPeer peer(QString::fromUtf8(display), viewer);
        if (const std::optional<QString> failure = peer.start(10s)) {
            std::printf("    x11vnc: %s\n", qPrintable(*failure));
        } else {
            for (std::size_t i = 0; i < smallChanges.size() && !peer.failure(); ++i) {
                served[i] = runScene(
                    smallChanges[i], painter, options.seconds, peer.serverPid(),
                    [&] { return processCpuSeconds(peer.clientPid()).value_or(0); }, [&] { return peer.updates(); });
            }
            if (peer.failure()) {
                std::printf("    x11vnc: %s\n", qPrintable(*peer.failure()));
            }
        }
    }
    for (std::size_t i = 0; i < smallChanges.size(); ++i) {
        const bool block = smallChanges[i] == SmallChange::block;
        std::printf("    %s\n", describe(smallChanges[i]));
        const QByteArray target =
            block ? QByteArray() : u"   (target for tarnwick ≤ %1 s)"_s.arg(oneCharacterSecondsTarget).toUtf8();
        std::printf("      capture   %5.1f frames/s   thread %.3f s, process %.3f s CPU per minute%s\n",
                    captured[i].perSecond, captured[i].otherPerMinute, captured[i].perMinute, target.constData());
        if (!served[i]) {
            continue;
        }
        std::printf("      x11vnc    %5.1f updates/s  %.3f s CPU per minute (our viewer %.3f s, not counted)\n",
                    served[i]->perSecond, served[i]->perMinute, served[i]->otherPerMinute);
        if (served[i]->perMinute > 0) {
            const QByteArray note = block ? u"   (target ≤ %1)"_s.arg(smallChangeRatioTarget).toUtf8() : QByteArray();
            std::printf("      the process's CPU per minute against x11vnc's: %.2f%s\n",
                        captured[i].perMinute / served[i]->perMinute, note.constData());
        }
    }
}

void streamingAndIdle(const QByteArray &display, DesktopPainter &painter, const Options &options)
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
    runFor(500ms);
    if (!started) {
        return;
    }

    int step = 0;
    frames = 0;
    double thread = captureThreadCpuSeconds();
    const double streamed = runFor(std::chrono::seconds(options.seconds), [&] { painter.change(++step); });
    thread = captureThreadCpuSeconds() - thread;
    std::printf("  streaming, screen changing 60 times a second for %.1f s\n", streamed);
    std::printf("    %.1f frames per second, capture threads %.2f ms CPU per frame\n", double(frames) / streamed,
                frames > 0 ? thread * 1000 / frames : 0.0);
    const ResidentMemory memory = residentMemory(getpid()).value_or(ResidentMemory{});
    std::printf("    resident memory %.1f MB, peak so far %.1f MB (with the painter's one-off desktop image)\n",
                memory.megabytes, memory.peakMegabytes);

    runFor(500ms); // the last change's frame
    frames = 0;
    thread = captureThreadCpuSeconds();
    const double process = processCpuSeconds(getpid()).value_or(0);
    const double idle = runFor(std::chrono::seconds(options.seconds));
    const double perMinute = 60.0 / idle;
    std::printf("  idle, still screen for %.1f s\n", idle);
    std::printf("    %d frames, capture threads %.3f s CPU per minute, whole process %.3f s per minute\n", frames,
                (captureThreadCpuSeconds() - thread) * perMinute,
                (processCpuSeconds(getpid()).value_or(0) - process) * perMinute);

    smallChangeScenes(capture, frames, display, painter, options);
}

} // namespace

int main(int argc, char **argv)
{
    // The test page's fonts need a QGuiApplication, not a display: the screens are the bench's own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Screen capture and frame encoding, on Xvfbs of its own."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"frames"_s, u"How many frames each per-frame figure is measured on (200)."_s, u"count"_s},
        {u"seconds"_s, u"How long each streaming, idle and small-change run lasts (10)."_s, u"seconds"_s},
        {u"size"_s, u"A screen size, WxH; given again for more (all four sizes unless given)."_s, u"WxH"_s},
    });
    parser.process(application);
    Options options;
    options.sizes = {QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160), QSize(5120, 2880)};
    if (const std::optional<QString> failure =
            firstFailure({readNumber(parser, u"frames"_s, 1, 100'000, options.frames),
                          readNumber(parser, u"seconds"_s, 1, 600, options.seconds),
                          readSizes(parser, u"size"_s, QSize(720, 480), options.sizes)})) {
        std::fprintf(stderr, "bench_capture: %s\n", qPrintable(*failure));
        return 2;
    }

    for (const QSize size : std::as_const(options.sizes)) {
        std::printf("%d×%d screen\n", size.width(), size.height());
        const Server server(size);
        Result<std::unique_ptr<X11Connection>, QString> connection = X11Connection::open(server.name());
        if (!connection) {
            std::printf("  %s\n", qPrintable(connection.failure()));
            return 1;
        }
        DesktopPainter painter(*connection.value(), size);
        painter.paintDesktop();
        perFrame(*connection.value(), painter, size, options);
        testPageFidelity(size, options);
        chroma(*connection.value(), size);
        streamingAndIdle(server.name(), painter, options);
    }
    return 0;
}
