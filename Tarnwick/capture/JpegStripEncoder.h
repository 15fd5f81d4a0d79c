// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/capture/JpegFrameAssembler.h"
#include "Tarnwick/capture/JpegSegmentEncoder.h"
#include "Tarnwick/capture/StripRows.h"
#include "Tarnwick/capture/YuvPlanes.h"
#include "Tarnwick/protocol/Packet.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tarnwick {

class StripWorkers;

// Compresses frames of one size as JpegSegmentEncoder's rows, shared out in strips of about as
// many rows to the threads of a StripWorkers, each strip with a compressor of its own, and joins
// them with JpegFrameAssembler. Only the rows said to have changed are compressed again; the
// others keep their segments from the frames before. Called from one thread at a time.
class JpegStripEncoder {
public:
    // strips: at most one for each thread of workers, the calling one included.
    JpegStripEncoder(FrameSize frameSize, StripWorkers &workers, int strips,
                     qsizetype maximumFrameBytes = maximumPayloadLength);
    ~JpegStripEncoder();

    JpegStripEncoder(const JpegStripEncoder &) = delete;
    JpegStripEncoder &operator=(const JpegStripEncoder &) = delete;

    [[nodiscard]] int strips() const { return int(m_encoders.size()); }
    [[nodiscard]] int mcuRows() const { return m_assembler.mcuRows(); }

    // The MCU rows that picture rows [top, bottom) lie in.
    [[nodiscard]] static McuRowRange mcuRowsOf(int top, int bottom);

    // The frame of these planes with every row compressed.
    [[nodiscard]] std::optional<QByteArray> encode(const YuvPlanesView &planes);
    // The frame of these planes where only the rows in changed (which may overlap) differ from the
    // planes of the frame before; rows that have never been compressed are compressed as well,
    // each made by makeRows just before, when there is one. None for planes of another size, a
    // compressor failure, rows makeRows could not make or a frame over the limit; rows whose
    // compression failed are compressed again next time.
    [[nodiscard]] std::optional<QByteArray> encode(const YuvPlanesView &planes, std::span<const McuRowRange> changed,
                                                   const RowMaker &makeRows = {});

private:
    void encodeStrip(const YuvPlanesView &planes, int strip, int strips, const RowMaker &makeRows);

    FrameSize m_frameSize;
    StripWorkers &m_workers;
    std::vector<std::unique_ptr<JpegSegmentEncoder>> m_encoders; // one per strip
    JpegFrameAssembler m_assembler;
    std::vector<std::uint8_t> m_changed; // by row, for the frame under way
    std::vector<int> m_rowsToEncode;
    std::atomic<bool> m_failed = false;
};

} // namespace tarnwick
