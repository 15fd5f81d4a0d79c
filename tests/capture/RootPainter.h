#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdlib>

#include <xcb/xcb.h>

// Draws straight onto the root window of the test's X server, as any client's drawing would
// change the screen.
class RootPainter {
public:
    explicit RootPainter(const QByteArray &displayName = {})
        : m_connection(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, m_gc, m_root, 0, nullptr);
    }

    ~RootPainter() { xcb_disconnect(m_connection); }
    RootPainter(const RootPainter &) = delete;
    RootPainter &operator=(const RootPainter &) = delete;

    [[nodiscard]] bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    // Fills the rectangle and waits until the server has done it.
    void fill(QRect rectangle, QColor colour)
    {
        const std::uint32_t pixel = colour.rgb() & 0xffffff; // a 24-bit true-colour screen
        xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t area{std::int16_t(rectangle.x()), std::int16_t(rectangle.y()),
                                   std::uint16_t(rectangle.width()), std::uint16_t(rectangle.height())};
        xcb_poly_fill_rectangle(m_connection, m_root, m_gc, 1, &area);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void movePointer(QPoint position)
    {
        xcb_warp_pointer(m_connection, XCB_NONE, m_root, 0, 0, 0, 0, std::int16_t(position.x()),
                         std::int16_t(position.y()));
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_gcontext_t m_gc = 0;
};
