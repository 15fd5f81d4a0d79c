// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/SymbolItem.h"

#include <QPainter>

namespace tarnwick {

void SymbolItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void SymbolItem::paint(QPainter *painter)
{
    paintFitted(*painter, [this](QPainter &layer, const QRectF &picture) {
        layer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layer.fillRect(picture, m_color);
    });
}

} // namespace tarnwick
