// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/PlanesScaler.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarnwick {

namespace {

// Output rows go through in bands of this many: a JPEG row of 4:2:0 blocks, and the rows the
// area step reduces across at once.
constexpr int bandRows = 16;
// Under libyuv's 3/4 box, in bands of this many, so that widening them to its groups of three
// rows costs little.
constexpr int quarterRows = 48;
// libyuv's row functions and its 3/4 box go through a row in runs of up to 32 pixels and finish it
// apart: part of a row starts on a multiple of this many image columns, so that it is made by the
// same code, sample for sample, as in the whole row. Under the 3/4 box that is 48 frame columns.
constexpr int sourceColumnStep = 64;
constexpr int quarterColumnStep = sourceColumnStep / 4 * 3;
// How far a change in one image column reaches across the frame's luma, through its chroma, at
// most: its pair of columns, a footprint either side and the frame's own pairs.
constexpr int columnReach = 6;

std::size_t area(FrameSize size)
{
    return std::size_t(std::max(size.width, 0)) * std::size_t(std::max(size.height, 0));
}

FrameSize chromaSize(FrameSize size)
{
    return {(size.width + 1) / 2, (size.height + 1) / 2};
}

} // namespace

YuvPlanes::YuvPlanes(FrameSize size) : size(size), y(area(size)), u(area(chromaSize(size))), v(u.size()) {}

YuvPlanesView YuvPlanes::view() const
{
    return {y.data(), u.data(), v.data(), lumaStride(), chromaStride(), size};
}

// libyuv's 3/4 box takes four source rows to three output rows: its groups.
PlanesScaler::QuarterSpan PlanesScaler::quarterSpan(int firstRow, int lastRow) const
{
    const FrameSize chroma = chromaSize(m_outputSize);
    QuarterSpan span;
    span.lumaFirst = firstRow / 3 * 3;
    span.lumaLast = std::min(m_outputSize.height, (lastRow + 2) / 3 * 3);
    const int chromaFirst = firstRow / 2;
    const int chromaLast = (lastRow + 1) / 2;
    span.chromaFirst = chromaFirst / 3 * 3;
    span.chromaLast = std::min(chroma.height, (chromaLast + 2) / 3 * 3);
    // Chroma row j of the converted image is made of image rows 2j and 2j + 1.
    span.sourceFirst = std::min(span.lumaFirst / 3 * 4, span.chromaFirst / 3 * 8);
    span.sourceLast = std::min(m_sourceSize.height, std::max(span.lumaLast / 3 * 4, span.chromaLast / 3 * 8));
    return span;
}

PlanesScaler::PlanesScaler(FrameSize sourceSize, FrameSize outputSize)
    : m_sourceSize(sourceSize), m_outputSize(outputSize),
      m_threeQuarters(4 * outputSize.width == 3 * sourceSize.width && 4 * outputSize.height == 3 * sourceSize.height &&
                      4 * chromaSize(outputSize).width == 3 * chromaSize(sourceSize).width &&
                      4 * chromaSize(outputSize).height == 3 * chromaSize(sourceSize).height),
      m_down(sourceSize, {sourceSize.width, outputSize.height}, 4),
      m_luma({sourceSize.width, bandRows}, {outputSize.width, bandRows}, 1),
      m_chroma({chromaSize(sourceSize).width, bandRows}, {chromaSize(outputSize).width, bandRows}, 1)
{
}

PlanesScaler::Scratch PlanesScaler::makeScratch() const
{
    Scratch scratch;
    const int width = m_sourceSize.width;
    const int chromaWidth = chromaSize(m_sourceSize).width;
    const int outputChromaWidth = chromaSize(m_outputSize).width;
    if (m_threeQuarters) {
        QuarterSpan most;
        for (int first = 0; first < m_outputSize.height; first += 2) {
            const QuarterSpan span = quarterSpan(first, std::min(m_outputSize.height, first + quarterRows));
            most.lumaLast = std::max(most.lumaLast, span.lumaLast - span.lumaFirst);
            most.chromaLast = std::max(most.chromaLast, span.chromaLast - span.chromaFirst);
            most.sourceLast = std::max(most.sourceLast, span.sourceLast - span.sourceFirst);
        }
        scratch.chromaRows = (most.sourceLast + 1) / 2;
        scratch.y.resize(area({width, most.sourceLast}));
        scratch.chroma.resize(2 * area({chromaWidth, scratch.chromaRows}));
        scratch.scaledY.resize(area({m_outputSize.width, most.lumaLast}));
        scratch.scaledChroma.resize(2 * area({outputChromaWidth, most.chromaLast}));
        return scratch;
    }
    if (m_sourceSize.height != m_outputSize.height) {
        scratch.bgra.resize(area({width * 4, bandRows}));
        scratch.down = m_down.makeScratch();
    }
    if (width != m_outputSize.width) {
        scratch.chromaRows = bandRows / 2;
        scratch.y.resize(area({width, bandRows}));
        scratch.chroma.resize(area({chromaWidth, bandRows}));
        scratch.scaledChroma.resize(area({outputChromaWidth, bandRows}));
        scratch.luma = m_luma.makeScratch();
        scratch.chromaScratch = m_chroma.makeScratch();
    }
    return scratch;
}

AreaScaler::RowSpan PlanesScaler::sourceRows(int firstRow, int lastRow) const
{
    if (!m_threeQuarters) {
        return m_down.sourceRows(firstRow, lastRow);
    }
    firstRow = std::clamp(firstRow, 0, m_outputSize.height);
    lastRow = std::clamp(lastRow, firstRow, m_outputSize.height);
    if (firstRow >= lastRow) {
        return {};
    }
    const QuarterSpan span = quarterSpan(firstRow, lastRow);
    return {span.sourceFirst, span.sourceLast};
}

int PlanesScaler::rowsAtOnce() const
{
    return m_threeQuarters ? quarterRows : bandRows;
}

AreaScaler::ColumnSpan PlanesScaler::columnsReading(int firstColumn, int lastColumn) const
{
    firstColumn = std::clamp(firstColumn, 0, m_sourceSize.width);
    lastColumn = std::clamp(lastColumn, firstColumn, m_sourceSize.width);
    if (firstColumn >= lastColumn || m_sourceSize.width <= 0) {
        return {};
    }
    const auto scaled = [&](int column) { return std::int64_t(column) * m_outputSize.width; };
    const auto first = int(scaled(firstColumn) / m_sourceSize.width) - columnReach;
    const auto last = int((scaled(lastColumn) + m_sourceSize.width - 1) / m_sourceSize.width) + columnReach;
    return {std::max(first, 0), std::min(last, m_outputSize.width)};
}

// The columns asked for, widened to whole chroma pairs, to the footprints of both planes and to
// where libyuv's runs start.
PlanesScaler::ColumnPlan PlanesScaler::columnPlan(AreaScaler::ColumnSpan columns) const
{
    const int width = m_sourceSize.width;
    const int outputWidth = m_outputSize.width;
    const int outputChromaWidth = chromaSize(m_outputSize).width;
    ColumnPlan plan;
    if (m_threeQuarters) {
        const int first = columns.first / quarterColumnStep * quarterColumnStep;
        const int last =
            std::min(outputWidth, (columns.last + quarterColumnStep - 1) / quarterColumnStep * quarterColumnStep);
        plan.luma = {first, last};
        plan.chroma = {first / 2, last == outputWidth ? outputChromaWidth : last / 2};
        plan.source = {first / 3 * 4, last == outputWidth ? width : last / 3 * 4};
        return plan;
    }
    const int first = columns.first / 2 * 2;
    const int last = std::min(outputWidth, (columns.last + 1) / 2 * 2);
    AreaScaler::ColumnSpan read{first, last};
    AreaScaler::ColumnSpan chroma{first / 2, (last + 1) / 2};
    if (width != outputWidth) {
        const AreaScaler::ColumnSpan luma = m_luma.sourceColumns(first, last);
        const AreaScaler::ColumnSpan chromaRead = m_chroma.sourceColumns(chroma.first, chroma.last);
        read = {std::min(luma.first, 2 * chromaRead.first), std::max(luma.last, 2 * chromaRead.last)};
    }
    plan.source = {read.first / sourceColumnStep * sourceColumnStep,
                   std::min(width, (read.last + sourceColumnStep - 1) / sourceColumnStep * sourceColumnStep)};
    if (width == outputWidth) {
        // The image's columns convert straight into the planes.
        plan.luma = plan.source;
        chroma = {plan.source.first / 2, (plan.source.last + 1) / 2};
    } else {
        plan.luma = {first, last};
    }
    plan.chroma = chroma;
    return plan;
}

bool PlanesScaler::scaleRows(const BgraImageView &image, int firstRow, int lastRow, AreaScaler::ColumnSpan columns,
                             YuvPlanes &planes, Scratch &scratch) const
{
    if (image.pixels == nullptr || FrameSize{image.width, image.height} != m_sourceSize || m_sourceSize.width <= 0 ||
        m_sourceSize.height <= 0 || image.bytesPerLine < qsizetype(image.width) * 4 ||
        image.bytesPerLine > std::numeric_limits<int>::max() || planes.size != m_outputSize ||
        planes.y.size() != area(m_outputSize)) {
        return false;
    }
    if (firstRow < 0 || firstRow % 2 != 0 || lastRow <= firstRow || lastRow > m_outputSize.height ||
        (lastRow % 2 != 0 && lastRow != m_outputSize.height)) {
        return false;
    }
    columns.first = std::max(columns.first, 0);
    columns.last = std::min(columns.last, m_outputSize.width);
    if (columns.first >= columns.last) {
        return true;
    }
    const ColumnPlan plan = columnPlan(columns);
    const int step = rowsAtOnce();
    for (int band = firstRow; band < lastRow; band += step) {
        const int last = std::min(lastRow, band + step);
        if (!(m_threeQuarters ? threeQuartersBand(image, band, last, plan, planes, scratch)
                              : areaBand(image, band, last, plan, planes, scratch))) {
            return false;
        }
    }
    return true;
}

bool PlanesScaler::areaBand(const BgraImageView &image, int firstRow, int lastRow, const ColumnPlan &columns,
                            YuvPlanes &planes, Scratch &scratch) const
{
    const int width = m_sourceSize.width;
    const int chromaWidth = chromaSize(m_sourceSize).width;
    const int bytesPerLine = int(image.bytesPerLine);
    const int rows = lastRow - firstRow;
    const int lumaStride = planes.lumaStride();
    const int chromaStride = planes.chromaStride();
    const std::uint8_t *bgra = image.pixels + std::ptrdiff_t(firstRow) * bytesPerLine;
    int bgraStride = bytesPerLine;
    if (m_sourceSize.height != m_outputSize.height) {
        m_down.scaleRows(image.pixels, bytesPerLine, scratch.bgra.data(), width * 4, firstRow, lastRow, columns.source,
                         scratch.down);
        bgra = scratch.bgra.data();
        bgraStride = width * 4;
    }
    std::uint8_t *y = planes.y.data() + std::ptrdiff_t(firstRow) * lumaStride;
    std::uint8_t *u = planes.u.data() + std::ptrdiff_t(firstRow / 2) * chromaStride;
    std::uint8_t *v = planes.v.data() + std::ptrdiff_t(firstRow / 2) * chromaStride;
    const int source = columns.source.first;
    const int converted = columns.source.last - source;
    bgra += std::ptrdiff_t(source) * 4;
    if (width == m_outputSize.width) {
        return libyuv::ARGBToJ420(bgra, bgraStride, y + source, lumaStride, u + source / 2, chromaStride,
                                  v + source / 2, chromaStride, converted, rows) == 0;
    }
    // U above V in one band of rows, so that both are turned and reduced at once.
    std::uint8_t *chroma = scratch.chroma.data();
    const std::ptrdiff_t vRow = bandRows / 2;
    if (libyuv::ARGBToJ420(bgra, bgraStride, scratch.y.data() + source, width, chroma + source / 2, chromaWidth,
                           chroma + vRow * chromaWidth + source / 2, chromaWidth, converted, rows) != 0) {
        return false;
    }
    m_luma.scaleRows(scratch.y.data(), width, y, lumaStride, 0, rows, columns.luma, scratch.luma);
    const int scaledWidth = chromaSize(m_outputSize).width;
    const std::uint8_t *scaled = scratch.scaledChroma.data() + columns.chroma.first;
    m_chroma.scaleRows(chroma, chromaWidth, scratch.scaledChroma.data(), scaledWidth, 0, bandRows, columns.chroma,
                       scratch.chromaScratch);
    const auto chromaColumns = std::size_t(columns.chroma.last - columns.chroma.first);
    for (int row = 0; row < (rows + 1) / 2; ++row) {
        std::memcpy(u + std::ptrdiff_t(row) * chromaStride + columns.chroma.first,
                    scaled + std::ptrdiff_t(row) * scaledWidth, chromaColumns);
        std::memcpy(v + std::ptrdiff_t(row) * chromaStride + columns.chroma.first, scaled + (vRow + row) * scaledWidth,
                    chromaColumns);
    }
    return true;
}

// The rows' groups are converted and scaled in the scratch, and only the rows asked for are
// copied out, so that ranges sharing a group never write the same rows.
bool PlanesScaler::threeQuartersBand(const BgraImageView &image, int firstRow, int lastRow, const ColumnPlan &columns,
                                     YuvPlanes &planes, Scratch &scratch) const
{
    const QuarterSpan span = quarterSpan(firstRow, lastRow);
    const int width = m_sourceSize.width;
    const int chromaWidth = chromaSize(m_sourceSize).width;
    const std::ptrdiff_t vPlane = std::ptrdiff_t(chromaWidth) * scratch.chromaRows;
    const int source = columns.source.first;
    std::uint8_t *chroma = scratch.chroma.data();
    if (libyuv::ARGBToJ420(image.pixels + std::ptrdiff_t(span.sourceFirst) * image.bytesPerLine +
                               std::ptrdiff_t(source) * 4,
                           int(image.bytesPerLine), scratch.y.data() + source, width, chroma + source / 2, chromaWidth,
                           chroma + vPlane + source / 2, chromaWidth, columns.source.last - source,
                           span.sourceLast - span.sourceFirst) != 0) {
        return false;
    }
    const int outputWidth = m_outputSize.width;
    const int lumaRows = span.lumaLast - span.lumaFirst;
    const int luma = columns.luma.first;
    const int lumaColumns = columns.luma.last - luma;
    libyuv::ScalePlane(scratch.y.data() + std::ptrdiff_t(span.lumaFirst / 3 * 4 - span.sourceFirst) * width + source,
                       width, columns.source.last - source, lumaRows / 3 * 4, scratch.scaledY.data() + luma,
                       outputWidth, lumaColumns, lumaRows, libyuv::kFilterBox);
    for (int row = firstRow; row < lastRow; ++row) {
        std::memcpy(planes.y.data() + std::ptrdiff_t(row) * planes.lumaStride() + luma,
                    scratch.scaledY.data() + std::ptrdiff_t(row - span.lumaFirst) * outputWidth + luma,
                    std::size_t(lumaColumns));
    }
    const int outputChromaWidth = chromaSize(m_outputSize).width;
    const int chromaRows = span.chromaLast - span.chromaFirst;
    const std::ptrdiff_t scaledV = std::ptrdiff_t(outputChromaWidth) * chromaRows;
    const std::ptrdiff_t sourceOffset =
        std::ptrdiff_t(span.chromaFirst / 3 * 4 - span.sourceFirst / 2) * chromaWidth + source / 2;
    const int chromaSource = (columns.source.last == width ? chromaWidth : columns.source.last / 2) - source / 2;
    const int chromaFirst = columns.chroma.first;
    const int chromaColumns = columns.chroma.last - chromaFirst;
    for (const std::ptrdiff_t plane : {std::ptrdiff_t(0), std::ptrdiff_t(1)}) {
        libyuv::ScalePlane(chroma + plane * vPlane + sourceOffset, chromaWidth, chromaSource, chromaRows / 3 * 4,
                           scratch.scaledChroma.data() + plane * scaledV + chromaFirst, outputChromaWidth,
                           chromaColumns, chromaRows, libyuv::kFilterBox);
    }
    for (int row = firstRow / 2; row < (lastRow + 1) / 2; ++row) {
        const std::ptrdiff_t from = std::ptrdiff_t(row - span.chromaFirst) * outputChromaWidth + chromaFirst;
        const std::ptrdiff_t to = std::ptrdiff_t(row) * planes.chromaStride() + chromaFirst;
        std::memcpy(planes.u.data() + to, scratch.scaledChroma.data() + from, std::size_t(chromaColumns));
        std::memcpy(planes.v.data() + to, scratch.scaledChroma.data() + scaledV + from, std::size_t(chromaColumns));
    }
    return true;
}

} // namespace tarnwick
