// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/FfmpegScale.h"

#include "bench/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

namespace {

// The CPU time of the children waited for so far, in ms.
double childrenCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](timeval time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

std::optional<FfmpegFrame> ffmpegFrame(const QImage &image, FrameSize output, int quality, int frames)
{
    const QTemporaryDir directory;
    if (!directory.isValid() || image.format() != QImage::Format_RGB32 ||
        image.bytesPerLine() != qsizetype(image.width()) * 4) {
        return std::nullopt;
    }
    const QString path = directory.filePath(u"frame.jpg"_s);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double before = childrenCpuMilliseconds();
    process.start(u"ffmpeg"_s, {u"-hide_banner"_s,
                                u"-loglevel"_s,
                                u"error"_s,
                                u"-nostats"_s,
                                u"-f"_s,
                                u"rawvideo"_s,
                                u"-pix_fmt"_s,
                                u"bgra"_s,
                                u"-video_size"_s,
                                u"%1x%2"_s.arg(image.width()).arg(image.height()),
                                u"-i"_s,
                                u"-"_s,
                                u"-vf"_s,
                                u"scale=%1:%2:flags=bicubic"_s.arg(output.width).arg(output.height),
                                u"-pix_fmt"_s,
                                u"yuvj420p"_s,
                                u"-c:v"_s,
                                u"mjpeg"_s,
                                u"-q:v"_s,
                                QString::number(quality),
                                u"-filter_threads"_s,
                                u"1"_s,
                                u"-threads"_s,
                                u"1"_s,
                                u"-update"_s,
                                u"1"_s,
                                u"-y"_s,
                                path});
    if (!process.waitForStarted()) {
        return std::nullopt;
    }
    const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    for (int frame = 0; frame < frames; ++frame) {
        process.write(pixels);
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(30000)) {
        }
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        stopChild(process);
        return std::nullopt;
    }
    const double cpu = childrenCpuMilliseconds() - before;
    QFile file(path);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return FfmpegFrame{file.readAll(), cpu};
}

} // namespace tarnwick::bench
