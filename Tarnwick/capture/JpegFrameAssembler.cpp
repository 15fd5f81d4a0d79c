// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/JpegFrameAssembler.h"

#include "Tarnwick/capture/JpegSegmentEncoder.h"

#include <cstring>

namespace tarnwick {

namespace {

constexpr char markerByte = char(0xff);
constexpr int firstRestart = 0xd0;
constexpr char endOfImage = char(0xd9);

} // namespace

JpegFrameAssembler::JpegFrameAssembler(FrameSize frameSize, qsizetype maximumFrameBytes)
    : m_frameSize(frameSize), m_maximumFrameBytes(maximumFrameBytes),
      m_header(JpegSegmentEncoder(frameSize).frameHeader()),
      m_rows(std::size_t(std::max(0, JpegSegmentEncoder::mcuRows(frameSize))))
{
}

bool JpegFrameAssembler::holds(int row) const
{
    return row >= 0 && row < mcuRows() && m_rows[std::size_t(row)].held;
}

void JpegFrameAssembler::setSegment(int row, std::span<const std::uint8_t> segment)
{
    if (row < 0 || row >= mcuRows()) {
        return;
    }
    Row &held = m_rows[std::size_t(row)];
    held.segment.assign(segment.begin(), segment.end()); // within its capacity once rows settle
    held.held = true;
}

void JpegFrameAssembler::forget(int row)
{
    if (row >= 0 && row < mcuRows()) {
        m_rows[std::size_t(row)].held = false;
    }
}

std::optional<QByteArray> JpegFrameAssembler::assemble() const
{
    if (m_header.isEmpty() || m_rows.empty()) {
        return std::nullopt;
    }
    qsizetype size = m_header.size() + 2 * qsizetype(m_rows.size()); // a marker after every row
    for (const Row &row : m_rows) {
        if (!row.held) {
            return std::nullopt;
        }
        size += qsizetype(row.segment.size());
    }
    if (size > m_maximumFrameBytes) {
        return std::nullopt;
    }
    QByteArray frame(size, Qt::Uninitialized);
    char *at = frame.data();
    std::memcpy(at, m_header.constData(), std::size_t(m_header.size()));
    at += m_header.size();
    const std::size_t last = m_rows.size() - 1;
    for (std::size_t index = 0; index <= last; ++index) {
        const std::vector<std::uint8_t> &segment = m_rows[index].segment;
        if (!segment.empty()) {
            std::memcpy(at, segment.data(), segment.size());
            at += segment.size();
        }
        *at++ = markerByte;
        *at++ = index == last ? endOfImage : char(firstRestart + int(index % 8));
    }
    return frame;
}

} // namespace tarnwick
