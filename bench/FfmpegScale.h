// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tarnwick::bench {

// ffmpeg's own way from a screen image to a frame, for comparison: its bicubic scale, full-range
// 4:2:0 and Motion JPEG at a fixed quantiser scale, one thread, from the image fed as raw BGRA on
// its standard input.
struct FfmpegFrame {
    QByteArray jpeg;            // of the last image fed
    double cpuMilliseconds = 0; // ffmpeg's user and system time, start-up included
};

// quality is ffmpeg's -q:v, 2 (best) to 31; the image, RGB32, is fed frames times. None when
// ffmpeg fails.
[[nodiscard]] std::optional<FfmpegFrame> ffmpegFrame(const QImage &image, FrameSize output, int quality, int frames);

} // namespace tarnwick::bench
