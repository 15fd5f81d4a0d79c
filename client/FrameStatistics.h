// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>

#include <chrono>
#include <optional>

namespace tarnwick::client {

// What a run received, and how long each frame waited from its receipt to its acknowledgement.
class FrameStatistics {
public:
    void recordFrame(qsizetype bytes);
    void recordAcknowledgement(std::chrono::nanoseconds receiptToAcknowledgement);

    [[nodiscard]] qsizetype frames() const { return m_frames; }
    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    // Nothing until a frame was acknowledged.
    [[nodiscard]] std::optional<double> medianMilliseconds() const;
    [[nodiscard]] std::optional<double> percentile95Milliseconds() const;

private:
    [[nodiscard]] QList<double> sortedMilliseconds() const;

    qsizetype m_frames = 0;
    qint64 m_bytes = 0;
    QList<double> m_acknowledgementMilliseconds;
};

} // namespace tarnwick::client
