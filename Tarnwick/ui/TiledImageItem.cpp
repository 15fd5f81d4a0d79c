#include "Tarnwick/ui/TiledImageItem.h"

#include <QPainter>
#include <QQmlFile>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace tarnwick {

TiledImageItem::TiledImageItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void TiledImageItem::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_tile = QImage();
    update();
    Q_EMIT sourceChanged();
}

void TiledImageItem::paint(QPainter *painter)
{
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (m_tile.isNull() || !qFuzzyCompare(m_tile.devicePixelRatio(), scale)) {
        QSvgRenderer renderer(QQmlFile::urlToLocalFileOrQrc(m_source));
        if (!renderer.isValid())
            return;
        m_tile = QImage(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
        m_tile.setDevicePixelRatio(scale);
        m_tile.fill(Qt::transparent);
        QPainter tilePainter(&m_tile);
        renderer.render(&tilePainter, QRectF(QPointF(0, 0), renderer.defaultSize()));
    }
    const QSizeF tile = m_tile.deviceIndependentSize();
    // Centred: a whole tile meets the middle of the item, the rest repeats out to the edges.
    const QPointF offset(std::fmod((width() - tile.width()) / 2, tile.width()),
                         std::fmod((height() - tile.height()) / 2, tile.height()));
    painter->drawTiledPixmap(boundingRect(), QPixmap::fromImage(m_tile), -offset);
}

} // namespace tarnwick
