// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/FadedImageItem.h"

#include <QLinearGradient>
#include <QPainter>

namespace tarnwick {

namespace {

// Transparent at both ends, opaque between `leading` and 1 − `trailing`.
void fadeAlong(QPainter &layer, const QRectF &picture, QPointF from, QPointF to, qreal leading, qreal trailing)
{
    QLinearGradient mask(from, to);
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(leading, Qt::black);
    mask.setColorAt(1 - trailing, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    layer.fillRect(picture, mask);
}

} // namespace

FadedImageItem::FadedImageItem(QQuickItem *parent) : SvgPaintedItem(parent)
{
    connect(this, &FadedImageItem::fadesChanged, this, [this] { update(); });
}

void FadedImageItem::paint(QPainter *painter)
{
    paintFitted(*painter, [this](QPainter &layer, const QRectF &picture) {
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        fadeAlong(layer, picture, picture.topLeft(), picture.bottomLeft(), m_topFade, m_bottomFade);
        fadeAlong(layer, picture, picture.topLeft(), picture.topRight(), m_sideFade, m_sideFade);
    });
}

} // namespace tarnwick
