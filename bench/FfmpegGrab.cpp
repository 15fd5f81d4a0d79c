// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/FfmpegGrab.h"

#include "bench/ChildProcess.h"
#include "bench/ProcessFigures.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

using Clock = std::chrono::steady_clock;

namespace tarnwick::bench {

bool FfmpegGrab::isInstalled()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty();
}

FfmpegGrab::FfmpegGrab(QRect area, FrameSize output, int quality, Threads threads, Report report) : m_report(report)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    m_arguments = {u"-nostdin"_s, u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-nostats"_s};
    if (report == Report::progress) {
        m_arguments << u"-progress"_s << u"pipe:1"_s << u"-stats_period"_s << u"0.1"_s;
    }
    m_arguments += {// The grab, MIT-SHM with the pointer drawn in, as the host grabs.
                    u"-f"_s, u"x11grab"_s, u"-framerate"_s, u"15"_s, u"-video_size"_s,
                    u"%1x%2"_s.arg(area.width()).arg(area.height()), u"-i"_s,
                    u"%1+%2,%3"_s.arg(display).arg(area.x()).arg(area.y()),
                    // Left to itself ffmpeg would pick 4:4:4, which does more than the host does.
                    u"-vf"_s, u"scale=%1:%2"_s.arg(output.width).arg(output.height), u"-pix_fmt"_s, u"yuvj420p"_s,
                    u"-c:v"_s, u"mjpeg"_s, u"-q:v"_s, QString::number(quality),
                    // Every grabbed frame compressed once, none repeated or dropped to keep a constant rate,
                    // each stamped with its own grab time.
                    u"-fps_mode"_s, u"passthrough"_s, u"-enc_time_base"_s, u"-1"_s};
    if (threads == Threads::one) {
        // Scaling and compression both, as the host does all of it on its capture thread.
        m_arguments << u"-filter_threads"_s << u"1"_s << u"-threads"_s << u"1"_s;
    }
    if (report == Report::progress) {
        m_arguments << u"-f"_s << u"mjpeg"_s << u"-y"_s << u"/dev/null"_s;
    } else {
        // A line for each frame, written the moment the encoder hands the frame on.
        m_arguments << u"-flush_packets"_s << u"1"_s << u"-f"_s << u"framecrc"_s << u"pipe:1"_s;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readReports(); });
    QObject::connect(&m_process, &QProcess::finished, &m_process, [this](int exitCode) {
        if (!m_stopping && onFailed) {
            onFailed(u"ffmpeg ended with status %1 (its messages are above)"_s.arg(exitCode));
        }
    });
}

FfmpegGrab::~FfmpegGrab()
{
    stop();
}

std::optional<QString> FfmpegGrab::start()
{
    m_process.start(u"ffmpeg"_s, m_arguments);
    if (!m_process.waitForStarted()) {
        return u"ffmpeg did not start: %1"_s.arg(m_process.errorString());
    }
    return std::nullopt;
}

void FfmpegGrab::stop()
{
    m_stopping = true;
    stopChild(m_process);
}

void FfmpegGrab::readReports()
{
    const Clock::time_point at = Clock::now();
    m_pending += m_process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (m_report == Report::progress) {
            readProgress(line);
        } else {
            readFrame(line, at);
        }
    }
}

// Reports come as key=value lines, each ending with a progress= line.
void FfmpegGrab::readProgress(const QByteArray &line)
{
    if (line.startsWith("frame=")) {
        m_progress.frames = line.mid(6).toLongLong();
    } else if (line.startsWith("total_size=")) {
        m_progress.bytes = line.mid(11).toLongLong();
    } else if (line.startsWith("progress=")) {
        const std::optional<double> cpu = processCpuSeconds(pid_t(m_process.processId()));
        if (cpu && onProgress) {
            m_progress.cpuSeconds = *cpu;
            m_progress.at = Clock::now();
            onProgress(m_progress);
        }
    }
}

// After a few lines of #comments, one a frame: "0, PTS, DTS, DURATION, SIZE, 0xCHECKSUM, FLAGS...".
void FfmpegGrab::readFrame(const QByteArray &line, Clock::time_point at) const
{
    const QList<QByteArray> fields = line.split(',');
    if (line.startsWith('#') || fields.size() < 6) {
        return;
    }
    bool ok = false;
    const quint32 checksum = fields[5].trimmed().toUInt(&ok, 16);
    if (ok && onFrame) {
        onFrame({checksum, at});
    }
}

} // namespace tarnwick::bench
