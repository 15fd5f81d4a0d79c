// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/SvgPaintedItem.h"

#include <QImage>

namespace tarnwick {

// A tile of our art repeated at its natural size over the whole item, centred, never stretched.
class TiledImageItem : public SvgPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TiledImage)

public:
    explicit TiledImageItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

private:
    QImage m_tile;
};

} // namespace tarnwick
