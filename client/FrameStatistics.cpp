// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/FrameStatistics.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::client {

void FrameStatistics::recordFrame(qsizetype bytes)
{
    ++m_frames;
    m_bytes += bytes;
}

void FrameStatistics::recordAcknowledgement(std::chrono::nanoseconds receiptToAcknowledgement)
{
    m_acknowledgementMilliseconds.append(std::chrono::duration<double, std::milli>(receiptToAcknowledgement).count());
}

QList<double> FrameStatistics::sortedMilliseconds() const
{
    QList<double> sorted = m_acknowledgementMilliseconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::optional<double> FrameStatistics::medianMilliseconds() const
{
    const QList<double> sorted = sortedMilliseconds();
    if (sorted.isEmpty())
        return std::nullopt;
    const qsizetype middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2;
}

std::optional<double> FrameStatistics::percentile95Milliseconds() const
{
    const QList<double> sorted = sortedMilliseconds();
    if (sorted.isEmpty())
        return std::nullopt;
    // Nearest rank: the smallest value that at least 95 % of the values do not exceed.
    const auto rank = qsizetype(std::ceil(0.95 * double(sorted.size())));
    return sorted.at(std::max<qsizetype>(rank, 1) - 1);
}

} // namespace tarnwick::client
