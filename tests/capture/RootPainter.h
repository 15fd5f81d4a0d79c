// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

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
        m_screenSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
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

    // Blacks out the whole screen, closes every window shown and gives the screen back its
    // default pointer.
    void clear()
    {
        for (const xcb_window_t window : std::as_const(m_windows)) {
            xcb_destroy_window(m_connection, window);
        }
        m_windows.clear();
        const std::uint32_t none = XCB_NONE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_CURSOR, &none);
        fill(QRect(QPoint(0, 0), m_screenSize), Qt::black);
    }

    // Gives the screen, and every window that has no pointer of its own, the pointer of the
    // glyph in the server's cursor font, as an application changes its pointer.
    void showPointer(std::uint16_t glyph)
    {
        const xcb_font_t font = xcb_generate_id(m_connection);
        xcb_open_font(m_connection, font, 6, "cursor");
        const xcb_cursor_t cursor = xcb_generate_id(m_connection);
        xcb_create_glyph_cursor(m_connection, cursor, font, font, glyph, glyph + 1, 0, 0, 0, 0xffff, 0xffff, 0xffff);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_CURSOR, &cursor);
        xcb_free_cursor(m_connection, cursor);
        xcb_close_font(m_connection, font);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Maps a window of that colour over the rectangle, as an application's window would appear.
    void showWindow(QRect rectangle, QColor colour)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {colour.rgb() & 0xffffff, 1}; // background pixel, override-redirect
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, std::int16_t(rectangle.x()),
                          std::int16_t(rectangle.y()), std::uint16_t(rectangle.width()),
                          std::uint16_t(rectangle.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, window);
        m_windows.append(window);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Moves the pointer as an input device would, through XTest (a warp would be no input).
    void movePointer(QPoint position)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(position.x()),
                            std::int16_t(position.y()), 0);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    QSize m_screenSize;
    xcb_gcontext_t m_gc = 0;
    QList<xcb_window_t> m_windows;
};
