#pragma once

#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

// An SVG picture of our art, drawn as large as the item allows with its aspect ratio kept and
// centred, then finished by the subclass (tinted, faded) before it reaches the screen.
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

    void paint(QPainter *painter) final;

Q_SIGNALS:
    void sourceChanged();

protected:
    // Works on the picture, drawn on a transparent layer in device pixels; `picture` is where it lies.
    virtual void finish(QPainter &layer, const QRectF &picture) = 0;

private:
    QUrl m_source;
    QSvgRenderer m_renderer;
};

} // namespace tarnwick
