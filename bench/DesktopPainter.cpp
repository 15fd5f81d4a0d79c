// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/DesktopPainter.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

DesktopPainter::DesktopPainter(const X11Connection &connection, QSize size) : m_connection(connection), m_size(size)
{
    m_gc = xcb_generate_id(connection.get());
    xcb_create_gc(connection.get(), m_gc, connection.root(), 0, nullptr);
}

Result<QSize, QString> DesktopPainter::wholeScreen(const X11Connection &connection)
{
    const Result<QList<CaptureDisplay>, QString> monitors = connection.monitors();
    if (!monitors) {
        return monitors.failure();
    }
    const QSize screen(connection.screen().width_in_pixels, connection.screen().height_in_pixels);
    if (monitors.value().size() != 1 || monitors.value().first().frame != QRect(QPoint(0, 0), screen)) {
        return u"the X display needs one monitor that covers its screen (scripts/with-xvfb --screen WxH)"_s;
    }
    return screen;
}

void DesktopPainter::paintDesktop()
{
    const int width = m_size.width();
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(m_size.height()), 0xfff4f4f2);
    QRandomGenerator random(6);
    for (int y = 0; y < m_size.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t &pixel = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (y < 40) {
                pixel = 0xff000000 | (std::uint32_t(40 + y * 3) << 16) | (std::uint32_t(60 + x % 128) << 8) | 200;
            } else if (x < 260) {
                pixel = 0xff2d3e50;
            }
        }
    }
    for (int line = 60; line + 14 < m_size.height(); line += 20) {
        for (int x = 290; x + 8 < width - 40;) {
            const int glyph = 5 + int(random.bounded(5));
            if (random.bounded(7) != 0) {
                const std::uint32_t ink = random.bounded(9) == 0 ? 0xff1a5fb4 : 0xff222222;
                for (int y = line; y < line + 12; ++y) {
                    for (int dx = 0; dx < glyph; ++dx) {
                        if (random.bounded(3) != 0) {
                            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x + dx)] = ink;
                        }
                    }
                }
            }
            x += glyph + 2;
        }
    }
    // In strips, well under the largest request.
    for (int y = 0; y < m_size.height(); y += 32) {
        const int rows = std::min(32, m_size.height() - y);
        xcb_put_image(m_connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), m_gc, std::uint16_t(width),
                      std::uint16_t(rows), 0, std::int16_t(y), 0, 24, std::uint32_t(width) * std::uint32_t(rows) * 4,
                      reinterpret_cast<const std::uint8_t *>(pixels.data() + std::size_t(y) * std::size_t(width)));
    }
    sync();
}

void DesktopPainter::change(int step)
{
    const std::uint32_t colour = 0xff000000 | std::uint32_t((step * 40) % 256) << 16 | 0x8040;
    xcb_change_gc(m_connection.get(), m_gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t block{std::int16_t(300 + (step * 17) % (m_size.width() - 700)),
                                std::int16_t(100 + (step * 11) % (m_size.height() - 400)), 320, 200};
    xcb_poly_fill_rectangle(m_connection.get(), m_connection.root(), m_gc, 1, &block);
    sync();
}

// A round trip: the server has handled every request before it answers this one.
void DesktopPainter::sync()
{
    free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
}

} // namespace tarnwick::bench
