// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace tarnwick {

// Where an image differs from the last one its source handed the encoder, in the image's pixels:
// some rectangles, or all of it when the source cannot tell (the first image, another size).
// Rows outside the damage are the same as in that last image, so their encoding can be reused.
class ImageDamage {
public:
    // Rows [first, last) of the image.
    struct RowSpan {
        int first = 0;
        int last = 0;

        friend bool operator==(const RowSpan &, const RowSpan &) = default;
    };

    // Nothing damaged yet.
    explicit ImageDamage(QSize imageSize = {}) : m_imageSize(imageSize) {}

    [[nodiscard]] static ImageDamage all(QSize imageSize);

    [[nodiscard]] QSize imageSize() const { return m_imageSize; }
    [[nodiscard]] bool isEmpty() const { return !m_all && m_rectangles.isEmpty(); }
    [[nodiscard]] bool isAll() const { return m_all; }
    // The damaged rectangles, clipped to the image; the whole image when all of it is.
    [[nodiscard]] QList<QRect> rectangles() const;
    // The rows any rectangle touches, in order, overlapping and adjacent spans merged.
    [[nodiscard]] QList<RowSpan> rowSpans() const;

    // Clipped to the image; one that covers it all makes all of it damaged.
    void add(QRect rectangle);
    // The damage of a later image of the same source on top of this one: the union, since the
    // image in between was not encoded. A later image of another size differs everywhere.
    void add(const ImageDamage &later);
    void addAll();
    void clear();

private:
    QSize m_imageSize;
    QList<QRect> m_rectangles; // empty when m_all
    bool m_all = false;
};

} // namespace tarnwick
