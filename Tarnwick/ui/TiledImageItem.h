#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

// An SVG tile of our art repeated at its natural size over the whole item, centred, never
// stretched.
class TiledImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TiledImage)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit TiledImageItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    QUrl m_source;
    QImage m_tile;
};

} // namespace tarnwick
