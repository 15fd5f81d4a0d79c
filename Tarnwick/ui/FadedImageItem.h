// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/SvgPaintedItem.h"

namespace tarnwick {

// A picture whose edges fade out: its opacity multiplied by a vertical gradient (transparent at
// the top, opaque from `topFade` to 1 − `bottomFade` of its height, transparent at the bottom) and
// by a horizontal one with `sideFade` at each side.
class FadedImageItem : public SvgPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FadedImage)
    Q_PROPERTY(qreal topFade MEMBER m_topFade NOTIFY fadesChanged)
    Q_PROPERTY(qreal bottomFade MEMBER m_bottomFade NOTIFY fadesChanged)
    Q_PROPERTY(qreal sideFade MEMBER m_sideFade NOTIFY fadesChanged)

public:
    explicit FadedImageItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void fadesChanged();

private:
    qreal m_topFade = 0;
    qreal m_bottomFade = 0;
    qreal m_sideFade = 0;
};

} // namespace tarnwick
