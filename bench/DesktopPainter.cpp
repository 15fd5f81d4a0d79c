// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/DesktopPainter.h"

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
    const std::vector<std::uint32_t> pixels = desktopPage(m_size);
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
    fill(changeBlock(m_size, step));
}

void DesktopPainter::blinkCursor(int step)
{
    fill(cursorBlink(step));
}

void DesktopPainter::fill(const Block &block)
{
    xcb_change_gc(m_connection.get(), m_gc, XCB_GC_FOREGROUND, &block.colour);
    const xcb_rectangle_t rectangle{std::int16_t(block.rect.x()), std::int16_t(block.rect.y()),
                                    std::uint16_t(block.rect.width()), std::uint16_t(block.rect.height())};
    xcb_poly_fill_rectangle(m_connection.get(), m_connection.root(), m_gc, 1, &rectangle);
    sync();
}

// A round trip: the server has handled every request before it answers this one.
void DesktopPainter::sync()
{
    free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
}

} // namespace tarnwick::bench
