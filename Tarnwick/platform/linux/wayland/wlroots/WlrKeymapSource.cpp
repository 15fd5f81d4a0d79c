// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/WlrKeymapSource.h"

#include "Tarnwick/platform/linux/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <optional>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// From these versions on, wl_seat and wl_keyboard can be released.
constexpr quint32 seatVersion = 5;
constexpr quint32 releasableKeyboard = 3;

struct SeatAnswers {
    quint32 capabilities = 0;
    std::optional<QByteArray> keymap;
};

QByteArray readKeymap(int fd, quint32 size)
{
    void *memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (memory == MAP_FAILED) {
        return {};
    }
    // The text ends with a zero byte, which is not part of it.
    QByteArray text(static_cast<const char *>(memory), qsizetype(qstrnlen(static_cast<const char *>(memory), size)));
    ::munmap(memory, size);
    return text;
}

// The keymap the compositor sends for the seat's keyboard, if the seat has one.
std::optional<QByteArray> seatKeymap(WaylandConnection &connection)
{
    auto *seat = static_cast<wl_seat *>(connection.bind(&wl_seat_interface, seatVersion));
    if (seat == nullptr) {
        return std::nullopt;
    }
    SeatAnswers answers;
    static const wl_seat_listener seatListener{
        .capabilities = [](void *data, wl_seat *,
                           uint32_t capabilities) { static_cast<SeatAnswers *>(data)->capabilities = capabilities; },
        .name = [](void *, wl_seat *, const char *) {},
    };
    wl_seat_add_listener(seat, &seatListener, &answers);
    wl_keyboard *keyboard = nullptr;
    if (connection.roundtrip() && (answers.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        static const wl_keyboard_listener keyboardListener{
            .keymap =
                [](void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
                    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
                        static_cast<SeatAnswers *>(data)->keymap = readKeymap(fd, size);
                    }
                    ::close(fd);
                },
            .enter = [](void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {},
            .leave = [](void *, wl_keyboard *, uint32_t, wl_surface *) {},
            .key = [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {},
            .modifiers = [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
            .repeat_info = [](void *, wl_keyboard *, int32_t, int32_t) {},
        };
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, &answers);
        if (!connection.roundtrip()) {
            answers.keymap.reset();
        }
    }
    // Nothing may reach answers once this returns.
    if (keyboard != nullptr) {
        if (wl_keyboard_get_version(keyboard) >= releasableKeyboard) {
            wl_keyboard_release(keyboard);
        } else {
            wl_keyboard_destroy(keyboard);
        }
    }
    if (wl_seat_get_version(seat) >= seatVersion) {
        wl_seat_release(seat);
    } else {
        wl_seat_destroy(seat);
    }
    connection.flush();
    return answers.keymap;
}

} // namespace

PersonsKeyboard readPersonsKeyboard(WaylandConnection &connection)
{
    if (const std::optional<QByteArray> keymap = seatKeymap(connection)) {
        if (std::unique_ptr<XkbKeyboard> keyboard = XkbKeyboard::fromKeymapText(*keymap)) {
            return {std::move(keyboard), u"the compositor’s keyboard"_s};
        }
    }
    return {XkbKeyboard::fromNames({}), u"the session’s XKB defaults"_s};
}

} // namespace tarnwick
