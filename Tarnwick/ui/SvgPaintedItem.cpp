// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/SvgPaintedItem.h"

#include <QPainter>
#include <QQmlFile>
#include <QQuickWindow>

namespace tarnwick {

SvgPaintedItem::SvgPaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void SvgPaintedItem::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Our own art, from the resources: a file that fails to load is a build fault, and shows as nothing.
    if (!m_renderer.load(QQmlFile::urlToLocalFileOrQrc(source)))
        qWarning("Couldn't load the picture %s", qUtf8Printable(source.toString()));
    update();
    Q_EMIT sourceChanged();
}

qreal SvgPaintedItem::aspectRatio() const
{
    const QSizeF size = m_renderer.isValid() ? m_renderer.viewBoxF().size() : QSizeF();
    return size.isEmpty() ? 1.0 : size.width() / size.height();
}

qreal SvgPaintedItem::devicePixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

void SvgPaintedItem::paintFitted(QPainter &painter,
                                 const std::function<void(QPainter &layer, const QRectF &picture)> &finish)
{
    if (!m_renderer.isValid() || width() <= 0 || height() <= 0)
        return;
    const QSize layerSize = (size() * devicePixelRatio()).toSize();
    QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);

    QSizeF fitted = m_renderer.viewBoxF().size();
    fitted.scale(QSizeF(layerSize), Qt::KeepAspectRatio);
    const QRectF picture(QPointF((layerSize.width() - fitted.width()) / 2, (layerSize.height() - fitted.height()) / 2),
                         fitted);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&layerPainter, picture);
        finish(layerPainter, picture);
    }
    painter.drawImage(QRectF(QPointF(0, 0), size()), layer);
}

} // namespace tarnwick
