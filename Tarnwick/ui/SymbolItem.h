// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/SvgPaintedItem.h"

#include <QColor>

namespace tarnwick {

// One of our monochrome symbols, or the brand mark, in one colour: its shapes keep their shape and
// coverage, and take the colour given.
class SymbolItem : public SvgPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbol)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    using SvgPaintedItem::SvgPaintedItem;

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color = Qt::white;
};

} // namespace tarnwick
