// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Compression of one frame as MCU rows joined by restart markers, printed, never judged: the test
// page at the frame's size, as 4:2:0 planes, compressed
//
//   whole:   by TurboJPEG as FrameEncoder does (its fast DCT), and with its accurate DCT, which
//            the rows use
//   strips:  every row, in 1 to 4 strips on the threads of one StripWorkers
//   change:  one MCU row compressed again and the frame assembled around it
//
// each as wall time per frame (median / 95th percentile) and the CPU time of the whole process
// per frame (median), with the JPEG size.
//
//   bench_jpeg_segments [--frames N] [--size WxH]...
//       defaults: 200 frames, frames of 1440×810 and 1440×934

#include "bench/Statistics.h"
#include "bench/TestPage.h"

#include "Tarnwick/capture/JpegStripEncoder.h"
#include "Tarnwick/capture/StripWorkers.h"

#include <QGuiApplication>

#include <libyuv/convert_from_argb.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::bench;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 200;
    QList<QSize> sizes;
};

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Planes {
    FrameSize size;
    std::vector<std::uint8_t> y, u, v;

    explicit Planes(const QImage &page)
        : size{page.width(), page.height()}, y(std::size_t(size.width) * std::size_t(size.height)),
          u(std::size_t(chromaStride()) * std::size_t((size.height + 1) / 2)), v(u.size())
    {
        const QImage bgra = page.convertToFormat(QImage::Format_RGB32); // B, G, R, A in memory
        libyuv::ARGBToJ420(bgra.constBits(), int(bgra.bytesPerLine()), y.data(), size.width, u.data(), chromaStride(),
                           v.data(), chromaStride(), size.width, size.height);
    }

    [[nodiscard]] int chromaStride() const { return (size.width + 1) / 2; }
    [[nodiscard]] YuvPlanesView view() const
    {
        return {y.data(), u.data(), v.data(), size.width, chromaStride(), size};
    }
};

// One way to compress the frame; compress() returns the JPEG's size, 0 on failure.
struct Case {
    QByteArray name;
    std::function<qsizetype()> compress;
    std::vector<double> wall, cpu;
    qsizetype bytes = 0;
};

// Frame by frame, each case in turn, so that what else the machine is doing weighs on all alike.
void measure(std::vector<Case> &cases, int frames)
{
    for (int frame = 0; frame < frames; ++frame) {
        for (Case &one : cases) {
            const double cpuBefore = processCpuMilliseconds();
            const Clock::time_point before = Clock::now();
            one.bytes = one.compress();
            one.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            one.cpu.push_back(processCpuMilliseconds() - cpuBefore);
        }
    }
    for (const Case &one : cases) {
        const Summary time = summarise(one.wall);
        std::printf("    %-30s %6.2f / %6.2f, CPU %6.2f   JPEG %lld bytes\n", one.name.constData(), time.median,
                    time.p95, summarise(one.cpu).median, static_cast<long long>(one.bytes));
    }
}

void benchSize(QSize size, const Options &options)
{
    const Planes planes(drawTestPage(size));
    std::printf("%d×%d test page, %d frames (ms, wall median / p95, process CPU median)\n", size.width(), size.height(),
                options.frames);

    std::vector<Case> cases;
    tjhandle compressor = tjInitCompress();
    const unsigned long capacity = tjBufSize(size.width(), size.height(), TJSAMP_420);
    unsigned char *jpeg = tjAlloc(int(capacity));
    for (const auto &[flags, name] : {std::pair(TJFLAG_NOREALLOC, "TurboJPEG, as today"),
                                      std::pair(TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT, "TurboJPEG, accurate DCT")}) {
        cases.push_back({name, [&, flags = flags] {
                             const unsigned char *sources[] = {planes.y.data(), planes.u.data(), planes.v.data()};
                             const int strides[] = {size.width(), planes.chromaStride(), planes.chromaStride()};
                             unsigned long bytes = capacity;
                             return tjCompressFromYUVPlanes(compressor, sources, size.width(), strides, size.height(),
                                                            TJSAMP_420, &jpeg, &bytes, 62, flags) == 0
                                        ? qsizetype(bytes)
                                        : 0;
                         }});
    }

    StripWorkers workers(3);
    const FrameSize frameSize{size.width(), size.height()};
    std::vector<std::unique_ptr<JpegStripEncoder>> encoders;
    for (int strips = 1; strips <= 4; ++strips) {
        JpegStripEncoder &encoder =
            *encoders.emplace_back(std::make_unique<JpegStripEncoder>(frameSize, workers, strips));
        cases.push_back({QByteArray::number(strips) + (strips == 1 ? " strip" : " strips"),
                         [&] { return encoder.encode(planes.view()).value_or(QByteArray()).size(); }});
    }
    JpegStripEncoder &encoder = *encoders.back();
    int row = 0;
    cases.push_back({"one MCU row again, assembled", [&] {
                         const McuRowRange changed{row, row + 1};
                         row = (row + 1) % encoder.mcuRows();
                         return encoder.encode(planes.view(), std::span(&changed, 1)).value_or(QByteArray()).size();
                     }});

    measure(cases, options.frames);
    tjFree(jpeg);
    tjDestroy(compressor);
}

} // namespace

int main(int argc, char **argv)
{
    // The test page's fonts need a QGuiApplication, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype index = 1; index + 1 < arguments.size(); index += 2) {
        if (arguments.at(index) == "--frames"_L1) {
            options.frames = std::max(1, arguments.at(index + 1).toInt());
        } else if (arguments.at(index) == "--size"_L1) {
            const QStringList sides = arguments.at(index + 1).split(u'x');
            if (sides.size() == 2 && sides[0].toInt() >= 16 && sides[1].toInt() >= 16) {
                options.sizes.append(QSize(sides[0].toInt(), sides[1].toInt()));
            }
        }
    }
    if (options.sizes.isEmpty()) {
        options.sizes = {QSize(1440, 810), QSize(1440, 934)};
    }
    for (const QSize size : options.sizes) {
        benchSize(size, options);
    }
    return 0;
}
