// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FrameEncoder.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {

// Four strips took a frame's compression from 7.8 to 3.2 ms (bench_jpeg_segments); more gain
// little on a frame of at most 63 rows of blocks, and the machine has other work. StripWorkers
// takes fewer where the process may run on fewer cores.
constexpr int mostHelperThreads = 3;

} // namespace

FrameEncoder::FrameEncoder(FrameSize sourceSize, qsizetype maximumFrameBytes)
    : FrameEncoder(sourceSize, outputFrameSize(sourceSize.width, sourceSize.height), maximumFrameBytes)
{
}

FrameEncoder::FrameEncoder(FrameSize sourceSize, FrameSize outputSize, qsizetype maximumFrameBytes)
    : m_sourceSize(sourceSize), m_outputSize(outputSize), m_scaler(sourceSize, outputSize), m_planes(outputSize),
      m_workers(mostHelperThreads),
      m_compressor(outputSize, m_workers, m_workers.helperThreads() + 1, maximumFrameBytes)
{
    for (int strip = 0; strip < m_compressor.strips(); ++strip) {
        m_scratches.push_back(m_scaler.makeScratch());
    }
    m_changed.reserve(std::size_t(m_compressor.mcuRows()));
}

FrameEncoder::~FrameEncoder() = default;

std::optional<QByteArray> FrameEncoder::encode(const BgraImageView &image)
{
    return encode(image, ImageDamage::all(QSize(m_sourceSize.width, m_sourceSize.height)));
}

std::optional<QByteArray> FrameEncoder::encode(const BgraImageView &image, const ImageDamage &damage)
{
    if (!acceptsImage(image)) {
        return std::nullopt;
    }
    collectChangedRows(damage);
    // Rows the compressor makes again though they did not change (their compression failed
    // before) are scaled again too: the same rows of the same image.
    const int bandBlocks = m_scaler.rowsAtOnce() / blockRows;
    const auto scaleRows = [&](int strip, McuRowRange rows) {
        const int count = std::min(bandBlocks, rows.last - rows.first);
        const int lastRow = std::min(m_outputSize.height, (rows.first + count) * blockRows);
        return m_scaler.scaleRows(image, rows.first * blockRows, lastRow, m_changedColumns, m_planes,
                                  m_scratches[std::size_t(strip)])
                   ? count
                   : 0;
    };
    // Rows whose compression fails are forgotten by the compressor, which makes them again next
    // time; a strip that failed, to scale or to compress, scaled none of its rows after that, so
    // the planes are trusted only after a whole frame.
    std::optional<QByteArray> frame = m_compressor.encode(m_planes.view(), m_changed, RowMaker(scaleRows));
    m_planesHeld = frame.has_value();
    return frame;
}

bool FrameEncoder::acceptsImage(const BgraImageView &image) const
{
    return image.pixels != nullptr && FrameSize{image.width, image.height} == m_sourceSize &&
           image.bytesPerLine >= qsizetype(image.width) * 4 && image.bytesPerLine <= std::numeric_limits<int>::max();
}

void FrameEncoder::collectChangedRows(const ImageDamage &damage)
{
    m_changed.clear();
    m_changedColumns = {0, m_outputSize.width};
    const bool trusted =
        m_planesHeld && !damage.isAll() && damage.imageSize() == QSize(m_sourceSize.width, m_sourceSize.height);
    if (!trusted) {
        m_changed.push_back({0, m_compressor.mcuRows()});
        return;
    }
    // The columns are those of all the damage together: a frame's rows share one span, which
    // for the few places a screen changes at once is nearly as narrow.
    const QList<QRect> rectangles = damage.rectangles();
    if (!rectangles.isEmpty()) {
        int left = m_sourceSize.width;
        int right = 0;
        for (const QRect &rectangle : rectangles) {
            left = std::min(left, rectangle.left());
            right = std::max(right, rectangle.right() + 1);
        }
        m_changedColumns = m_scaler.columnsReading(left, right);
    }
    for (const ImageDamage::RowSpan &span : damage.rowSpans()) {
        const McuRowRange rows = blockRowsReading(span.first, span.last);
        if (rows.first >= rows.last) {
            continue;
        }
        // The spans come in order, so neighbours in blocks can only be the last one.
        if (!m_changed.empty() && rows.first <= m_changed.back().last) {
            m_changed.back().last = std::max(m_changed.back().last, rows.last);
        } else {
            m_changed.push_back(rows);
        }
    }
}

// The footprints only move down as the rows do, so the output rows reading a span of source
// rows are found by bisection on either edge.
McuRowRange FrameEncoder::blockRowsReading(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, m_sourceSize.height);
    if (first >= last) {
        return {};
    }
    const int height = m_outputSize.height;
    int low = 0;
    int high = height;
    while (low < high) { // the first output row whose footprint ends below first
        const int row = low + (high - low) / 2;
        if (m_scaler.sourceRows(row, row + 1).last > first) {
            high = row;
        } else {
            low = row + 1;
        }
    }
    const int top = low;
    high = height;
    while (low < high) { // the first output row whose footprint starts at or below last
        const int row = low + (high - low) / 2;
        if (m_scaler.sourceRows(row, row + 1).first >= last) {
            high = row;
        } else {
            low = row + 1;
        }
    }
    return JpegStripEncoder::mcuRowsOf(top, low);
}

bool FrameEncoder::toPlanes(const BgraImageView &image)
{
    return toPlanes(image, 0, m_outputSize.height);
}

bool FrameEncoder::toPlanes(const BgraImageView &image, int firstRow, int lastRow)
{
    if (firstRow % blockRows != 0 || (lastRow % blockRows != 0 && lastRow != m_outputSize.height)) {
        return false;
    }
    // The planes no longer match the rows compressed last.
    m_planesHeld = false;
    return m_scaler.scaleRows(image, firstRow, lastRow, m_planes, m_scratches.front());
}

std::optional<QByteArray> FrameEncoder::compressPlanes()
{
    return m_compressor.encode(m_planes.view());
}

} // namespace tarnwick
