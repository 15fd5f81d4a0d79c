// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/NewestFrame.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

void NewestFrame::keep(const BgraImageView &image, const ImageDamage &damage)
{
    m_damage.add(damage);
    // Rows are packed: a source's padding at the end of each line is not worth keeping.
    const auto rowBytes = std::size_t(image.width) * 4;
    m_pixels.resize(rowBytes * std::size_t(std::max(image.height, 0)));
    for (int row = 0; row < image.height; ++row) {
        std::memcpy(m_pixels.data() + rowBytes * std::size_t(row), image.pixels + image.bytesPerLine * row, rowBytes);
    }
    m_image = {
        .pixels = m_pixels.data(), .bytesPerLine = qsizetype(rowBytes), .width = image.width, .height = image.height};
    m_new = true;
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
