// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace tarnwick {

// How a copy of an output's buffer turns into the output as the person sees it. A compositor
// keeps the buffer as the panel scans it out, so a rotated or flipped output's copy is turned by
// its wl_output transform, after undoing a copy that came upside down.
class BufferOrientation {
public:
    BufferOrientation() = default;
    // transform: wl_output's, 0 to 7; anything else counts as none.
    BufferOrientation(int transform, bool yInverted, QSize bufferSize);

    friend bool operator==(const BufferOrientation &, const BufferOrientation &) = default;

    [[nodiscard]] bool isUpright() const { return m_transform == 0 && !m_yInverted; }
    [[nodiscard]] QSize bufferSize() const { return m_bufferSize; }
    // The buffer's sides, swapped by a quarter turn.
    [[nodiscard]] QSize uprightSize() const;
    // Where a rectangle of the buffer is shown.
    [[nodiscard]] QRect upright(QRect inBuffer) const;
    // Where in the buffer a shown pixel comes from.
    [[nodiscard]] QPoint source(QPoint shown) const;

    // Fills area, in shown pixels, of the upright image from the buffer; both four bytes a pixel.
    void turn(const std::uint8_t *buffer, qsizetype bufferStride, std::uint8_t *upright, qsizetype uprightStride,
              QRect area) const;

private:
    int m_transform = 0;
    bool m_yInverted = false;
    QSize m_bufferSize;
};

} // namespace tarnwick
