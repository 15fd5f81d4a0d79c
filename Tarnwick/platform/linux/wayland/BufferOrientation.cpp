// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/BufferOrientation.h"

#include <cstring>

namespace tarnwick {

namespace {

constexpr int quarterTurn = 1; // WL_OUTPUT_TRANSFORM_90
constexpr int flipped = 4;     // WL_OUTPUT_TRANSFORM_FLIPPED
constexpr int bytesPerPixel = 4;

// A rectangle of a space of the given size as the transform shows it, as compositors transform
// their damage: the turns are counter-clockwise, a flip mirrors left and right first.
QRect transformed(QRect box, int transform, QSize space)
{
    const int w = space.width();
    const int h = space.height();
    const int x = box.x();
    const int y = box.y();
    const QSize size = transform % 2 != 0 ? box.size().transposed() : box.size();
    switch (transform) {
    case 1: return {QPoint(h - y - box.height(), x), size};
    case 2: return {QPoint(w - x - box.width(), h - y - box.height()), size};
    case 3: return {QPoint(y, w - x - box.width()), size};
    case 4: return {QPoint(w - x - box.width(), y), size};
    case 5: return {QPoint(y, x), size};
    case 6: return {QPoint(x, h - y - box.height()), size};
    case 7: return {QPoint(h - y - box.height(), w - x - box.width()), size};
    default: return box;
    }
}

// The transform that undoes one: the flipped ones undo themselves, the plain quarter turns swap.
int inverted(int transform)
{
    return (transform & quarterTurn) != 0 && (transform & flipped) == 0 ? transform ^ 2 : transform;
}

} // namespace

BufferOrientation::BufferOrientation(int transform, bool yInverted, QSize bufferSize)
    : m_transform(transform >= 0 && transform <= 7 ? transform : 0), m_yInverted(yInverted), m_bufferSize(bufferSize)
{
}

QSize BufferOrientation::uprightSize() const
{
    return m_transform % 2 != 0 ? m_bufferSize.transposed() : m_bufferSize;
}

QRect BufferOrientation::upright(QRect inBuffer) const
{
    if (m_yInverted) {
        inBuffer.moveTop(m_bufferSize.height() - inBuffer.y() - inBuffer.height());
    }
    return transformed(inBuffer, m_transform, m_bufferSize);
}

QPoint BufferOrientation::source(QPoint shown) const
{
    QPoint inBuffer = transformed(QRect(shown, QSize(1, 1)), inverted(m_transform), uprightSize()).topLeft();
    if (m_yInverted) {
        inBuffer.setY(m_bufferSize.height() - 1 - inBuffer.y());
    }
    return inBuffer;
}

void BufferOrientation::turn(const std::uint8_t *buffer, qsizetype bufferStride, std::uint8_t *upright,
                             qsizetype uprightStride, QRect area) const
{
    area &= QRect(QPoint(0, 0), uprightSize());
    if (area.isEmpty()) {
        return;
    }
    const auto offset = [&](QPoint inBuffer) {
        return inBuffer.y() * bufferStride + qsizetype(inBuffer.x()) * bytesPerPixel;
    };
    // A shown row runs along a row or a column of the buffer, one pixel a step either way.
    const qsizetype step = offset(source(area.topLeft() + QPoint(1, 0))) - offset(source(area.topLeft()));
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const std::uint8_t *from = buffer + offset(source(QPoint(area.left(), row)));
        std::uint8_t *to = upright + row * uprightStride + qsizetype(area.left()) * bytesPerPixel;
        if (step == bytesPerPixel) {
            std::memcpy(to, from, std::size_t(area.width()) * bytesPerPixel);
            continue;
        }
        for (int column = 0; column < area.width(); ++column, from += step, to += bytesPerPixel) {
            std::memcpy(to, from, bytesPerPixel);
        }
    }
}

} // namespace tarnwick
