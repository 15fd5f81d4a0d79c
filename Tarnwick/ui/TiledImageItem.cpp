// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/TiledImageItem.h"

#include <QPainter>

#include <cmath>

namespace tarnwick {

TiledImageItem::TiledImageItem(QQuickItem *parent) : SvgPaintedItem(parent)
{
    connect(this, &SvgPaintedItem::sourceChanged, this, [this] { m_tile = QImage(); });
}

void TiledImageItem::paint(QPainter *painter)
{
    const qreal scale = devicePixelRatio();
    if (m_tile.isNull() || !qFuzzyCompare(m_tile.devicePixelRatio(), scale)) {
        if (!renderer().isValid())
            return;
        const QSize natural = renderer().defaultSize();
        m_tile = QImage(natural * scale, QImage::Format_ARGB32_Premultiplied);
        m_tile.setDevicePixelRatio(scale);
        m_tile.fill(Qt::transparent);
        QPainter tilePainter(&m_tile);
        renderer().render(&tilePainter, QRectF(QPointF(0, 0), natural));
    }
    const QSizeF tile = m_tile.deviceIndependentSize();
    // Centred: a whole tile meets the middle of the item, the rest repeats out to the edges.
    const QPointF offset(std::fmod((width() - tile.width()) / 2, tile.width()),
                         std::fmod((height() - tile.height()) / 2, tile.height()));
    painter->drawTiledPixmap(boundingRect(), QPixmap::fromImage(m_tile), -offset);
}

} // namespace tarnwick
