// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/NewestFrame.h"

#include "Tarnwick/capture/RowComparison.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace tarnwick {

namespace {

// Rows are packed: a source's padding at the end of each line is not worth keeping.
std::size_t packedRowBytes(const BgraImageView &image)
{
    return std::size_t(image.width) * 4;
}

} // namespace

void NewestFrame::keep(const BgraImageView &image, const std::optional<ImageDamage> &damage)
{
    // Only a kept image of the same size can stand for the rows an image leaves alone.
    const QSize size(image.width, image.height);
    const bool sameSize = m_image.pixels != nullptr && size == QSize(m_image.width, m_image.height);
    const ImageDamage changed = !sameSize                               ? copyAll(image)
                                : damage && damage->imageSize() == size ? copyRows(image, *damage)
                                                                        : copyChangedRows(image);
    m_damage.add(changed);
    m_new = m_new || !changed.isEmpty();
}

ImageDamage NewestFrame::copyAll(const BgraImageView &image)
{
    const std::size_t rowBytes = packedRowBytes(image);
    m_pixels.resize(rowBytes * std::size_t(std::max(image.height, 0)));
    for (int row = 0; row < image.height; ++row) {
        std::memcpy(m_pixels.data() + rowBytes * std::size_t(row), image.pixels + image.bytesPerLine * row, rowBytes);
    }
    m_image = {
        .pixels = m_pixels.data(), .bytesPerLine = qsizetype(rowBytes), .width = image.width, .height = image.height};
    return ImageDamage::all(QSize(image.width, image.height));
}

// The source's word for where the image changed: the other rows are already here, as they are
// in the frame the phone was sent last.
ImageDamage NewestFrame::copyRows(const BgraImageView &image, const ImageDamage &damage)
{
    const std::size_t rowBytes = packedRowBytes(image);
    for (const ImageDamage::RowSpan span : damage.rowSpans()) {
        for (int row = span.first; row < span.last; ++row) {
            std::memcpy(m_pixels.data() + rowBytes * std::size_t(row), image.pixels + image.bytesPerLine * row,
                        rowBytes);
        }
    }
    return damage;
}

// Every row is read anyway to be copied: comparing it first finds a change anywhere in it, and
// the rows that are the same need no copy. Each run of changed rows is damaged from the first to
// the last column that changed in any of them.
ImageDamage NewestFrame::copyChangedRows(const BgraImageView &image)
{
    const std::size_t rowBytes = packedRowBytes(image);
    ImageDamage damage(QSize(image.width, image.height));
    QRect run;
    for (int row = 0; row < image.height; ++row) {
        std::uint8_t *kept = m_pixels.data() + rowBytes * std::size_t(row);
        const std::uint8_t *source = image.pixels + image.bytesPerLine * row;
        const std::optional<std::pair<int, int>> columns = changedColumns(kept, source, 0, image.width - 1);
        if (!columns) {
            damage.add(run);
            run = QRect();
            continue;
        }
        std::memcpy(kept, source, rowBytes);
        run |= QRect(QPoint(columns->first, row), QPoint(columns->second, row));
    }
    damage.add(run);
    return damage;
}

std::optional<FramePacer::Clock::duration> NewestFrame::delayBeforeNextFrame(FramePacer::Clock::time_point now) const
{
    if (!m_new) {
        return std::nullopt;
    }
    return m_pacer.delayBeforeNextFrame(now);
}

std::optional<NewestFrame::Frame> NewestFrame::take(FramePacer::Clock::time_point now)
{
    if (!m_new || m_pacer.delayBeforeNextFrame(now) != FramePacer::Clock::duration::zero()) {
        return std::nullopt;
    }
    m_pacer.frameTaken(now);
    m_new = false;
    Frame frame{m_image, m_damage};
    m_damage.clear();
    return frame;
}

} // namespace tarnwick
