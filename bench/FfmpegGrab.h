// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/CpuSet.h"

#include "Tarnwick/capture/FrameSize.h"

#include <QProcess>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tarnwick::bench {

// ffmpeg doing the host's job on its own: grabbing a rectangle of the X display 15 times a
// second, pointer included, scaling it to the frame size, converting to full-range 4:2:0 and
// compressing it to Motion JPEG, written to nowhere, or a line of checksum for each frame as it
// comes out of the encoder. It is stopped by its PID at the latest when this object goes.
class FfmpegGrab {
public:
    struct Progress {
        qint64 frames = 0;
        qint64 bytes = 0; // of JPEG written so far
        double cpuSeconds = 0;
        std::chrono::steady_clock::time_point at;
    };

    // A frame as the encoder handed it out, with the checksum of its JPEG: frames of a still
    // screen are the same to the byte.
    struct Frame {
        quint32 checksum = 0;
        std::chrono::steady_clock::time_point at;
    };

    enum class Threads {
        ffmpegDefault, // as many as ffmpeg picks for the CPUs it may run on
        one,
    };

    enum class Report {
        progress,  // onProgress ten times a second; the frames go to nowhere
        eachFrame, // onFrame as each frame is out
    };

    [[nodiscard]] static bool isInstalled();

    // quality is ffmpeg's fixed quantiser scale, -q:v, 2 (best) to 31.
    FfmpegGrab(QRect area, FrameSize output, int quality, Threads threads, Report report = Report::progress);
    ~FfmpegGrab();
    FfmpegGrab(const FfmpegGrab &) = delete;
    FfmpegGrab &operator=(const FfmpegGrab &) = delete;

    // Called on each of ffmpeg's progress reports, ten a second, with its CPU time read then.
    std::function<void(const Progress &progress)> onProgress;
    std::function<void(const Frame &frame)> onFrame;
    // Called when ffmpeg ends before it was stopped, with its last messages.
    std::function<void(const QString &description)> onFailed;

    // ffmpeg, once started, runs on these CPUs alone.
    void confine(const CpuSet &cpus) { cpus.confine(m_process); }
    [[nodiscard]] std::optional<QString> start();
    void stop();

private:
    void readReports();
    void readProgress(const QByteArray &line);
    void readFrame(const QByteArray &line, std::chrono::steady_clock::time_point at) const;

    QProcess m_process;
    QStringList m_arguments;
    Report m_report;
    QByteArray m_pending;
    Progress m_progress;
    bool m_stopping = false;
};

} // namespace tarnwick::bench
