// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameSize.h"
#include "Tarnwick/protocol/Packet.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarnwick {

// Joins the segments of JpegSegmentEncoder, one per MCU row, into one baseline JPEG of the
// whole frame: the headers made once for the frame size, each row's segment followed by the
// restart marker that counts it (RST0 to RST7 in turn), and the end of image after the last.
// Every row keeps its segment until it is given a new one, so a frame may be made of a few rows
// compressed anew and the others as they were. Rows may be given from several threads at once
// as long as each row is given by one.
class JpegFrameAssembler {
public:
    explicit JpegFrameAssembler(FrameSize frameSize, qsizetype maximumFrameBytes = maximumPayloadLength);

    [[nodiscard]] FrameSize frameSize() const { return m_frameSize; }
    [[nodiscard]] int mcuRows() const { return int(m_rows.size()); }

    // Whether the row holds a segment.
    [[nodiscard]] bool holds(int row) const;
    void setSegment(int row, std::span<const std::uint8_t> segment);
    // For a row whose picture changed but whose new segment could not be made.
    void forget(int row);

    // The frame; none until every row holds a segment, when the headers could not be made, or
    // when the frame is larger than maximumFrameBytes. Such frames are skipped.
    [[nodiscard]] std::optional<QByteArray> assemble() const;

private:
    struct Row {
        std::vector<std::uint8_t> segment;
        bool held = false;
    };

    FrameSize m_frameSize;
    qsizetype m_maximumFrameBytes;
    QByteArray m_header;
    std::vector<Row> m_rows;
};

} // namespace tarnwick
