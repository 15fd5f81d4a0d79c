// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QUrl>

#include <QtQml/qqmlregistration.h>
#include <functional>

#include <functional>

namespace tarnwick {

// An SVG picture of our art, for the items that draw it: tinted, faded or tiled.
class SvgPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Width over height of the picture; 1 without one.
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY sourceChanged)

public:
    explicit SvgPaintedItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] qreal aspectRatio() const;

Q_SIGNALS:
    void sourceChanged();

protected:
    [[nodiscard]] QSvgRenderer &renderer() { return m_renderer; }
    [[nodiscard]] qreal devicePixelRatio() const;
    // Draws the picture as large as the item allows, its aspect ratio kept and centred, on a
    // transparent layer in device pixels, lets `finish` work on it there (`picture` is where it
    // lies), then puts the layer on the item.
    void paintFitted(QPainter &painter, const std::function<void(QPainter &layer, const QRectF &picture)> &finish);

private:
    QUrl m_source;
    QSvgRenderer m_renderer;
};

} // namespace tarnwick
