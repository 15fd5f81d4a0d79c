// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

// A window over the whole screen that holds the keyboard focus and records the pointer and key
// events the X server delivers to it, as any application on the desktop would receive them.
class InputRecorder {
public:
    struct Event {
        std::uint8_t type;   // XCB_KEY_PRESS, XCB_BUTTON_RELEASE, XCB_MOTION_NOTIFY, ...
        std::uint8_t detail; // the key code or button; 0 for motion
        QPoint position;
        std::uint16_t state; // modifiers and buttons held

        friend bool operator==(const Event &, const Event &) = default;
    };

    explicit InputRecorder(const QByteArray &displayName = {})
        : m_connection(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {1, // override-redirect: no window manager places it
                                        XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                            XCB_EVENT_MASK_POINTER_MOTION};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        roundTrip();
    }

    ~InputRecorder() { xcb_disconnect(m_connection); }
    InputRecorder(const InputRecorder &) = delete;
    InputRecorder &operator=(const InputRecorder &) = delete;

    [[nodiscard]] bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    // The events received so far, oldest first.
    const QList<Event> &events()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            record(*event);
            std::free(event); // NOLINT(cppcoreguidelines-no-malloc)
        }
        return m_events;
    }

    void clear()
    {
        events();
        m_events.clear();
    }

    // The first key symbol of the key code in the server's keymap.
    [[nodiscard]] std::uint32_t keySymbol(std::uint8_t keyCode) const
    {
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, keyCode, 1), nullptr),
            &std::free);
        if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) == 0) {
            return 0;
        }
        return xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
    }

private:
    void roundTrip() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    void record(const xcb_generic_event_t &event)
    {
        switch (event.response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // The four share their layout.
            const auto &input = reinterpret_cast<const xcb_key_press_event_t &>(event);
            m_events.append({std::uint8_t(event.response_type & 0x7f),
                             (event.response_type & 0x7f) == XCB_MOTION_NOTIFY ? std::uint8_t(0) : input.detail,
                             QPoint(input.root_x, input.root_y), input.state});
            break;
        }
        default: break;
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    QList<Event> m_events;
};
