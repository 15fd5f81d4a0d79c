// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/JpegStripEncoder.h"

#include "Tarnwick/capture/StripWorkers.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr int mcuHeight = 16;

} // namespace

JpegStripEncoder::JpegStripEncoder(FrameSize frameSize, StripWorkers &workers, int strips, qsizetype maximumFrameBytes)
    : m_frameSize(frameSize), m_workers(workers), m_assembler(frameSize, maximumFrameBytes),
      m_changed(std::size_t(m_assembler.mcuRows()))
{
    const int count = std::clamp(strips, 1, workers.helperThreads() + 1);
    for (int strip = 0; strip < count; ++strip) {
        m_encoders.push_back(std::make_unique<JpegSegmentEncoder>(frameSize));
    }
    m_rowsToEncode.reserve(m_changed.size());
}

JpegStripEncoder::~JpegStripEncoder() = default;

McuRowRange JpegStripEncoder::mcuRowsOf(int top, int bottom)
{
    if (bottom <= top) {
        return {};
    }
    return {top / mcuHeight, (bottom + mcuHeight - 1) / mcuHeight};
}

std::optional<QByteArray> JpegStripEncoder::encode(const YuvPlanesView &planes)
{
    const McuRowRange all{0, mcuRows()};
    return encode(planes, std::span(&all, 1));
}

std::optional<QByteArray> JpegStripEncoder::encode(const YuvPlanesView &planes, std::span<const McuRowRange> changed,
                                                   const RowMaker &makeRows)
{
    if (planes.size != m_frameSize) {
        return std::nullopt;
    }
    const int rows = mcuRows();
    std::fill(m_changed.begin(), m_changed.end(), std::uint8_t(0));
    for (const McuRowRange &range : changed) {
        std::fill(m_changed.begin() + std::clamp(range.first, 0, rows),
                  m_changed.begin() + std::clamp(range.last, 0, rows), std::uint8_t(1));
    }
    m_rowsToEncode.clear();
    for (int row = 0; row < rows; ++row) {
        if (m_changed[std::size_t(row)] != 0 || !m_assembler.holds(row)) {
            m_rowsToEncode.push_back(row);
        }
    }
    if (!m_rowsToEncode.empty()) {
        const int strips = stripsFor(m_rowsToEncode.size(), this->strips());
        m_failed = false;
        m_workers.run(strips, [&](int strip) { encodeStrip(planes, strip, strips, makeRows); });
        if (m_failed) {
            return std::nullopt;
        }
    }
    return m_assembler.assemble();
}

void JpegStripEncoder::encodeStrip(const YuvPlanesView &planes, int strip, int strips, const RowMaker &makeRows)
{
    JpegSegmentEncoder &encoder = *m_encoders[std::size_t(strip)];
    forEachRunInStrip(m_rowsToEncode, strip, strips, [&](McuRowRange run) {
        const bool encoded = encoder.encode(planes, run.first, run.last, makeRows, strip);
        for (int row = run.first; row < run.last; ++row) {
            if (encoded) {
                m_assembler.setSegment(row, encoder.segment(row));
            } else {
                m_assembler.forget(row);
            }
        }
        if (!encoded) {
            m_failed = true;
        }
    });
}

} // namespace tarnwick
