// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/TestPage.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace tarnwick::bench {

namespace {

void drawText(QPainter &painter, QRect area)
{
    static const QString words =
        QStringLiteral("The quick brown fox jumps over the lazy dog; 0123456789 — settings, files (3), window.cpp:42 ");
    int y = area.top();
    for (int line = 0; y < area.bottom(); ++line) {
        const int pixels = 11 + line % 6;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.setPen(line % 4 == 3 ? QColor(20, 70, 200) : QColor(30, 30, 30));
        y += pixels + 5;
        painter.drawText(QPoint(area.left() + 8, y), words.repeated(1 + area.width() / 500));
    }
}

void drawGratings(QImage &image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool upright = x < area.center().x();
            line[x] = ((upright ? x : y) % 2 == 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        }
    }
}

void drawSmoothField(QImage &image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = double(x - area.left()) / area.width();
            const double v = double(y - area.top()) / area.height();
            const auto channel = [](double value) { return int(std::lround(127.5 + 127.5 * std::sin(value))); };
            line[x] = qRgb(channel(5 * u + 2 * v), channel(3 * v - 4 * u * v + 1), channel(7 * u * u + v + 2));
        }
    }
}

} // namespace

QImage drawTestPage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int third = size.height() / 3;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawText(painter, QRect(0, 0, size.width(), third));
    }
    drawGratings(image, QRect(0, third, size.width(), third));
    drawSmoothField(image, QRect(0, 2 * third, size.width(), size.height() - 2 * third));
    return image;
}

} // namespace tarnwick::bench
