// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A fullscreen Wayland client that logs the input it receives, one line per event on standard
// output, for tests that inject input and read back what a real application saw:
//   ready WIDTH HEIGHT                  once, when the first frame is drawn at the configured size
//   motion X Y                          surface coordinates, rounded; also where the pointer enters
//   button CODE pressed|released        evdev codes (272 is the left button)
//   axis vertical|horizontal VALUE      in surface units
//   axis_discrete vertical|horizontal STEPS
//   axis_value120 vertical|horizontal VALUE
//                                       from a seat that sends high-resolution steps, which also
//                                       yield axis_discrete lines once they add up to whole steps
//   keymap LAYOUTNAME                   whenever the compositor sends a keymap
//   key CODE pressed|released           evdev codes (30 is A)
//   text UTF8                           what a press types under that keymap and the modifiers
//                                       in force; nothing for keys that type control characters
// The surface is one solid colour, a different one after every input event and on SIGUSR1, so
// tests can make the screen change on demand. SIGUSR2 changes only the colour of the 64×48
// square at 100, 80 (the surface's pixels) and damages nothing else, as a small change in a
// window would. SIGTERM ends it cleanly.
#define _GNU_SOURCE
#include <errno.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "xdg-shell-client-protocol.h"

// wl_seat 8 replaces axis_discrete by axis_value120.
enum { seat_version = 8, value120_per_step = 120 };

enum { square_x = 100, square_y = 80, square_width = 64, square_height = 48 };

// None of them is the compositors' background colour.
static const uint32_t palette[] = {0xff4080c0, 0xffc04030, 0xff30a050, 0xff3060c0,
                                   0xffd0a020, 0xff9040b0, 0xff20b0b0, 0xffe0e0e0};

struct client {
    struct wl_display *display;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct xdg_wm_base *wm_base;
    struct wl_seat *seat;
    struct wl_pointer *pointer;
    struct wl_keyboard *keyboard;
    struct wl_surface *surface;
    struct xdg_surface *xdg_surface;
    struct xdg_toplevel *toplevel;
    struct wl_callback *frame;
    struct xkb_context *xkb;
    struct xkb_keymap *keymap;
    struct xkb_state *xkb_state;
    int32_t width, height;
    size_t colour;
    size_t squares;    // how often SIGUSR2 came: the square shows from the first one on
    bool whole_damage; // the next frame changes more than the square
    // Sized once the compositor has chosen the size: the first configure may leave it to us.
    bool configured, sized, dirty, announced, closed;
    int32_t value120[2];
};

static void fail(const char *what)
{
    fprintf(stderr, "wayland_input_log: %s\n", what);
    exit(1);
}

static const char *axis_name(uint32_t axis)
{
    return axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? "horizontal" : "vertical";
}

static const char *state_name(bool pressed)
{
    return pressed ? "pressed" : "released";
}

static void buffer_release(void *data, struct wl_buffer *buffer)
{
    (void)data;
    wl_buffer_destroy(buffer);
}

static const struct wl_buffer_listener buffer_listener = {.release = buffer_release};

// A fresh buffer for every frame, gone once the compositor lets go of it: frames come at most once
// per refresh, so there are never more than a couple.
static struct wl_buffer *solid_buffer(struct client *client)
{
    const int32_t stride = client->width * 4;
    const size_t size = (size_t)stride * (size_t)client->height;
    const int fd = memfd_create("wayland_input_log", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) < 0)
        fail("cannot make a shared memory buffer");
    uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        fail("cannot map a shared memory buffer");
    const uint32_t colour = palette[client->colour % (sizeof palette / sizeof palette[0])];
    for (size_t i = 0; i < size / 4; i++)
        pixels[i] = colour;
    // Never the background's colour, and another one each time.
    const size_t palette_size = sizeof palette / sizeof palette[0];
    const uint32_t square = palette[(client->colour + 1 + client->squares % (palette_size - 1)) % palette_size];
    for (int32_t y = square_y; client->squares > 0 && y < square_y + square_height && y < client->height; y++)
        for (int32_t x = square_x; x < square_x + square_width && x < client->width; x++)
            pixels[(size_t)y * (size_t)client->width + (size_t)x] = square;
    munmap(pixels, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(client->shm, fd, (int32_t)size);
    struct wl_buffer *buffer =
        wl_shm_pool_create_buffer(pool, 0, client->width, client->height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &buffer_listener, NULL);
    return buffer;
}

static void draw(struct client *client);

static void frame_done(void *data, struct wl_callback *callback, uint32_t time)
{
    (void)time;
    struct client *client = data;
    wl_callback_destroy(callback);
    client->frame = NULL;
    if (client->dirty)
        draw(client);
}

static const struct wl_callback_listener frame_listener = {.done = frame_done};

// Draws now unless a frame is still on its way to the screen; then once it has arrived.
static void draw(struct client *client)
{
    client->dirty = true;
    if (!client->configured || client->frame)
        return;
    client->dirty = false;
    wl_surface_attach(client->surface, solid_buffer(client), 0, 0);
    if (client->whole_damage)
        wl_surface_damage_buffer(client->surface, 0, 0, client->width, client->height);
    else
        wl_surface_damage_buffer(client->surface, square_x, square_y, square_width, square_height);
    client->whole_damage = false;
    client->frame = wl_surface_frame(client->surface);
    wl_callback_add_listener(client->frame, &frame_listener, client);
    wl_surface_commit(client->surface);
    if (client->sized && !client->announced) {
        client->announced = true;
        printf("ready %d %d\n", client->width, client->height);
    }
}

static void change_colour(struct client *client)
{
    client->colour++;
    client->whole_damage = true;
    draw(client);
}

static void change_square(struct client *client)
{
    client->squares++;
    draw(client);
}

static void wm_base_ping(void *data, struct xdg_wm_base *wm_base, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t width, int32_t height,
                               struct wl_array *states)
{
    (void)toplevel;
    (void)states;
    struct client *client = data;
    if (width > 0 && height > 0) {
        client->width = width;
        client->height = height;
        client->sized = true;
    } else if (!client->sized) {
        // Any size will do until the compositor makes the window fullscreen: it must be drawn
        // to be shown at all.
        client->width = 640;
        client->height = 480;
    }
}

static void toplevel_close(void *data, struct xdg_toplevel *toplevel)
{
    (void)toplevel;
    ((struct client *)data)->closed = true;
}

static const struct xdg_toplevel_listener toplevel_listener = {
    .configure = toplevel_configure,
    .close = toplevel_close,
};

static void xdg_surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial)
{
    struct client *client = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    client->configured = true;
    client->whole_damage = true;
    draw(client);
}

static const struct xdg_surface_listener xdg_surface_listener = {.configure = xdg_surface_configure};

static void print_position(wl_fixed_t x, wl_fixed_t y)
{
    printf("motion %ld %ld\n", lround(wl_fixed_to_double(x)), lround(wl_fixed_to_double(y)));
}

static void pointer_enter(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *surface,
                          wl_fixed_t x, wl_fixed_t y)
{
    (void)pointer, (void)serial, (void)surface;
    print_position(x, y);
    change_colour(data);
}

static void pointer_leave(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *surface)
{
    (void)data, (void)pointer, (void)serial, (void)surface;
}

static void pointer_motion(void *data, struct wl_pointer *pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    (void)pointer, (void)time;
    print_position(x, y);
    change_colour(data);
}

static void pointer_button(void *data, struct wl_pointer *pointer, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state)
{
    (void)pointer, (void)serial, (void)time;
    printf("button %u %s\n", button, state_name(state == WL_POINTER_BUTTON_STATE_PRESSED));
    change_colour(data);
}

static void pointer_axis(void *data, struct wl_pointer *pointer, uint32_t time, uint32_t axis, wl_fixed_t value)
{
    (void)pointer, (void)time;
    printf("axis %s %g\n", axis_name(axis), wl_fixed_to_double(value));
    change_colour(data);
}

static void pointer_frame(void *data, struct wl_pointer *pointer)
{
    (void)data, (void)pointer;
}

static void pointer_axis_source(void *data, struct wl_pointer *pointer, uint32_t source)
{
    (void)data, (void)pointer, (void)source;
}

static void pointer_axis_stop(void *data, struct wl_pointer *pointer, uint32_t time, uint32_t axis)
{
    (void)data, (void)pointer, (void)time, (void)axis;
}

static void pointer_axis_discrete(void *data, struct wl_pointer *pointer, uint32_t axis, int32_t steps)
{
    (void)pointer;
    printf("axis_discrete %s %d\n", axis_name(axis), steps);
    change_colour(data);
}

static void pointer_axis_value120(void *data, struct wl_pointer *pointer, uint32_t axis, int32_t value120)
{
    (void)pointer;
    struct client *client = data;
    printf("axis_value120 %s %d\n", axis_name(axis), value120);
    int32_t *sum = &client->value120[axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL];
    *sum += value120;
    const int32_t steps = *sum / value120_per_step;
    if (steps != 0) {
        *sum -= steps * value120_per_step;
        printf("axis_discrete %s %d\n", axis_name(axis), steps);
    }
    change_colour(client);
}

static const struct wl_pointer_listener pointer_listener = {
    .enter = pointer_enter,
    .leave = pointer_leave,
    .motion = pointer_motion,
    .button = pointer_button,
    .axis = pointer_axis,
    .frame = pointer_frame,
    .axis_source = pointer_axis_source,
    .axis_stop = pointer_axis_stop,
    .axis_discrete = pointer_axis_discrete,
    .axis_value120 = pointer_axis_value120,
};

static void keyboard_keymap(void *data, struct wl_keyboard *keyboard, uint32_t format, int32_t fd, uint32_t size)
{
    (void)keyboard;
    struct client *client = data;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    char *text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        fail("cannot map the keymap");
    struct xkb_keymap *keymap =
        xkb_keymap_new_from_buffer(client->xkb, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1, 0);
    munmap(text, size);
    if (!keymap)
        fail("the compositor sent a keymap xkbcommon cannot read");
    xkb_state_unref(client->xkb_state);
    xkb_keymap_unref(client->keymap);
    client->keymap = keymap;
    client->xkb_state = xkb_state_new(keymap);
    const char *layout = xkb_keymap_layout_get_name(keymap, 0);
    if (layout && *layout)
        printf("keymap %s\n", layout);
    else
        printf("keymap\n");
}

static void keyboard_enter(void *data, struct wl_keyboard *keyboard, uint32_t serial, struct wl_surface *surface,
                           struct wl_array *keys)
{
    (void)data, (void)keyboard, (void)serial, (void)surface, (void)keys;
}

static void keyboard_leave(void *data, struct wl_keyboard *keyboard, uint32_t serial, struct wl_surface *surface)
{
    (void)data, (void)keyboard, (void)serial, (void)surface;
}

// Control characters (Return, Tab, Escape...) would break the one-line-per-event format.
static bool printable(const char *text)
{
    for (const unsigned char *c = (const unsigned char *)text; *c; c++)
        if (*c < 0x20 || *c == 0x7f)
            return false;
    return *text != '\0';
}

static void keyboard_key(void *data, struct wl_keyboard *keyboard, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state)
{
    (void)keyboard, (void)serial, (void)time;
    struct client *client = data;
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    printf("key %u %s\n", key, state_name(pressed));
    if (pressed && client->xkb_state) {
        char text[64];
        // xkb keycodes are evdev codes offset by 8.
        xkb_state_key_get_utf8(client->xkb_state, key + 8, text, sizeof text);
        if (printable(text))
            printf("text %s\n", text);
    }
    change_colour(client);
}

static void keyboard_modifiers(void *data, struct wl_keyboard *keyboard, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group)
{
    (void)keyboard, (void)serial;
    struct client *client = data;
    if (client->xkb_state)
        xkb_state_update_mask(client->xkb_state, depressed, latched, locked, 0, 0, group);
}

static void keyboard_repeat_info(void *data, struct wl_keyboard *keyboard, int32_t rate, int32_t delay)
{
    (void)data, (void)keyboard, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = keyboard_keymap,
    .enter = keyboard_enter,
    .leave = keyboard_leave,
    .key = keyboard_key,
    .modifiers = keyboard_modifiers,
    .repeat_info = keyboard_repeat_info,
};

static void seat_capabilities(void *data, struct wl_seat *seat, uint32_t capabilities)
{
    struct client *client = data;
    const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (has_pointer && !client->pointer) {
        client->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(client->pointer, &pointer_listener, client);
    } else if (!has_pointer && client->pointer) {
        wl_pointer_release(client->pointer);
        client->pointer = NULL;
    }
    if (has_keyboard && !client->keyboard) {
        client->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(client->keyboard, &keyboard_listener, client);
    } else if (!has_keyboard && client->keyboard) {
        wl_keyboard_release(client->keyboard);
        client->keyboard = NULL;
    }
}

static void seat_name(void *data, struct wl_seat *seat, const char *name)
{
    (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seat_listener = {.capabilities = seat_capabilities, .name = seat_name};

static uint32_t at_most(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version)
{
    struct client *client = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        client->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, at_most(version, 4));
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        client->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(client->wm_base, &wm_base_listener, client);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && !client->seat) {
        client->seat = wl_registry_bind(registry, name, &wl_seat_interface, at_most(version, seat_version));
        wl_seat_add_listener(client->seat, &seat_listener, client);
    }
}

static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

// SIGUSR1 and SIGTERM arrive through a descriptor polled beside the display's.
static int signal_descriptor(void)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (sigprocmask(SIG_BLOCK, &signals, NULL) < 0)
        fail("cannot block signals");
    const int fd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (fd < 0)
        fail("cannot make a signal descriptor");
    return fd;
}

// Returns false once SIGTERM or SIGINT has come.
static bool handle_signal(struct client *client, int fd)
{
    struct signalfd_siginfo info;
    if (read(fd, &info, sizeof info) != (ssize_t)sizeof info)
        fail("cannot read a signal");
    if (info.ssi_signo == SIGUSR1)
        change_colour(client);
    else if (info.ssi_signo == SIGUSR2)
        change_square(client);
    else
        return false;
    return true;
}

static void run(struct client *client, int signals)
{
    struct pollfd fds[2] = {
        {.fd = wl_display_get_fd(client->display), .events = POLLIN},
        {.fd = signals, .events = POLLIN},
    };
    while (!client->closed) {
        while (wl_display_prepare_read(client->display) != 0)
            if (wl_display_dispatch_pending(client->display) < 0)
                fail("the connection to the compositor broke");
        fflush(stdout);
        if (wl_display_flush(client->display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(client->display);
            fail("the connection to the compositor broke");
        }
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(client->display);
            if (errno == EINTR)
                continue;
            fail("poll failed");
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(client->display) < 0)
                fail("the connection to the compositor broke");
        } else {
            wl_display_cancel_read(client->display);
        }
        if (wl_display_dispatch_pending(client->display) < 0)
            fail("the connection to the compositor broke");
        if ((fds[1].revents & POLLIN) && !handle_signal(client, signals))
            break;
    }
}

static void disconnect(struct client *client)
{
    if (client->frame)
        wl_callback_destroy(client->frame);
    if (client->pointer)
        wl_pointer_release(client->pointer);
    if (client->keyboard)
        wl_keyboard_release(client->keyboard);
    xdg_toplevel_destroy(client->toplevel);
    xdg_surface_destroy(client->xdg_surface);
    wl_surface_destroy(client->surface);
    wl_seat_release(client->seat);
    xdg_wm_base_destroy(client->wm_base);
    wl_shm_destroy(client->shm);
    wl_compositor_destroy(client->compositor);
    wl_display_roundtrip(client->display);
    wl_display_disconnect(client->display);
    xkb_state_unref(client->xkb_state);
    xkb_keymap_unref(client->keymap);
    xkb_context_unref(client->xkb);
}

int main(void)
{
    const int signals = signal_descriptor();
    struct client client = {0};
    client.display = wl_display_connect(NULL);
    if (!client.display)
        fail("cannot connect to the Wayland display in WAYLAND_DISPLAY");
    client.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!client.xkb)
        fail("cannot make an xkbcommon context");
    struct wl_registry *registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &registry_listener, &client);
    wl_display_roundtrip(client.display);
    if (!client.compositor || !client.shm || !client.wm_base || !client.seat)
        fail("the compositor lacks wl_compositor, wl_shm, xdg_wm_base or wl_seat");

    client.surface = wl_compositor_create_surface(client.compositor);
    client.xdg_surface = xdg_wm_base_get_xdg_surface(client.wm_base, client.surface);
    xdg_surface_add_listener(client.xdg_surface, &xdg_surface_listener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.xdg_surface);
    xdg_toplevel_add_listener(client.toplevel, &toplevel_listener, &client);
    xdg_toplevel_set_title(client.toplevel, "wayland_input_log");
    xdg_toplevel_set_app_id(client.toplevel, "wayland_input_log");
    xdg_toplevel_set_fullscreen(client.toplevel, NULL);
    wl_surface_commit(client.surface);

    run(&client, signals);
    wl_registry_destroy(registry);
    disconnect(&client);
    close(signals);
    return 0;
}
