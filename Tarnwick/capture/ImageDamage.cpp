// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/ImageDamage.h"

#include <algorithm>

namespace tarnwick {

ImageDamage ImageDamage::all(QSize imageSize)
{
    ImageDamage damage(imageSize);
    damage.addAll();
    return damage;
}

QList<QRect> ImageDamage::rectangles() const
{
    if (m_all) {
        return m_imageSize.isEmpty() ? QList<QRect>() : QList<QRect>{QRect(QPoint(0, 0), m_imageSize)};
    }
    return m_rectangles;
}

QList<ImageDamage::RowSpan> ImageDamage::rowSpans() const
{
    QList<RowSpan> spans;
    for (const QRect &rectangle : rectangles()) {
        spans.append({rectangle.top(), rectangle.bottom() + 1});
    }
    std::sort(spans.begin(), spans.end(), [](RowSpan a, RowSpan b) { return a.first < b.first; });
    QList<RowSpan> merged;
    for (const RowSpan span : spans) {
        if (!merged.isEmpty() && span.first <= merged.last().last) {
            merged.last().last = std::max(merged.last().last, span.last);
        } else {
            merged.append(span);
        }
    }
    return merged;
}

void ImageDamage::add(QRect rectangle)
{
    const QRect image(QPoint(0, 0), m_imageSize);
    const QRect clipped = rectangle.intersected(image);
    if (m_all || clipped.isEmpty()) {
        return;
    }
    if (clipped == image) {
        addAll();
        return;
    }
    // Rectangles a later one covers would only make every reader's work longer.
    if (std::any_of(m_rectangles.cbegin(), m_rectangles.cend(),
                    [&](const QRect &kept) { return kept.contains(clipped); })) {
        return;
    }
    m_rectangles.removeIf([&](const QRect &kept) { return clipped.contains(kept); });
    m_rectangles.append(clipped);
}

void ImageDamage::addAll()
{
    m_all = true;
    m_rectangles.clear();
}

void ImageDamage::clear()
{
    m_all = false;
    m_rectangles.clear();
}

void ImageDamage::add(const ImageDamage &later)
{
    if (later.m_imageSize != m_imageSize) {
        *this = all(later.m_imageSize);
        return;
    }
    if (later.m_all) {
        addAll();
        return;
    }
    for (const QRect &rectangle : later.m_rectangles) {
        add(rectangle);
    }
}

} // namespace tarnwick
