// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Test-only LD_PRELOAD library for xdg-desktop-portal-wlr 0.7 on a compositor that renders with
// pixman: there the compositor offers screencopy buffers in shared memory only, and xdpw gives up
// because it insists on a DMA-BUF format as well. Each screencopy frame's listener is wrapped so
// that, just before buffer_done, the shared-memory format is reported once more as a DMA-BUF
// format; xdpw then negotiates with PipeWire, which chooses shared memory, and copies as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client-core.h>

// zwlr_screencopy_frame_v1's events, version 3, in their protocol order.
struct frame_listener {
    void (*buffer)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height,
                   uint32_t stride);
    void (*flags)(void *data, struct wl_proxy *frame, uint32_t flags);
    void (*ready)(void *data, struct wl_proxy *frame, uint32_t tv_sec_hi, uint32_t tv_sec_lo, uint32_t tv_nsec);
    void (*failed)(void *data, struct wl_proxy *frame);
    void (*damage)(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void (*linux_dmabuf)(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height);
    void (*buffer_done)(void *data, struct wl_proxy *frame);
};

struct wrapped_frame {
    struct frame_listener listener; // first, so the wrapper is also what the proxy's listener points to
    const struct frame_listener *original;
    void *data;
    uint32_t format, width, height;
    int saw_dmabuf;
};

// wl_shm formats are DRM fourcc codes, except the two oldest.
static uint32_t drm_format(uint32_t shm_format)
{
    switch (shm_format) {
    case 0: return 0x34325241; // ARGB8888, "AR24"
    case 1: return 0x34325258; // XRGB8888, "XR24"
    default: return shm_format;
    }
}

static void on_buffer(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height,
                      uint32_t stride)
{
    struct wrapped_frame *wrapped = data;
    wrapped->format = drm_format(format);
    wrapped->width = width;
    wrapped->height = height;
    if (wrapped->original->buffer)
        wrapped->original->buffer(wrapped->data, frame, format, width, height, stride);
}

static void on_flags(void *data, struct wl_proxy *frame, uint32_t flags)
{
    struct wrapped_frame *wrapped = data;
    if (wrapped->original->flags)
        wrapped->original->flags(wrapped->data, frame, flags);
}

static void on_ready(void *data, struct wl_proxy *frame, uint32_t hi, uint32_t lo, uint32_t nsec)
{
    struct wrapped_frame *wrapped = data;
    if (wrapped->original->ready)
        wrapped->original->ready(wrapped->data, frame, hi, lo, nsec);
}

static void on_failed(void *data, struct wl_proxy *frame)
{
    struct wrapped_frame *wrapped = data;
    if (wrapped->original->failed)
        wrapped->original->failed(wrapped->data, frame);
}

static void on_damage(void *data, struct wl_proxy *frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    struct wrapped_frame *wrapped = data;
    if (wrapped->original->damage)
        wrapped->original->damage(wrapped->data, frame, x, y, width, height);
}

static void on_linux_dmabuf(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width, uint32_t height)
{
    struct wrapped_frame *wrapped = data;
    wrapped->saw_dmabuf = 1;
    if (wrapped->original->linux_dmabuf)
        wrapped->original->linux_dmabuf(wrapped->data, frame, format, width, height);
}

static void on_buffer_done(void *data, struct wl_proxy *frame)
{
    struct wrapped_frame *wrapped = data;
    if (!wrapped->saw_dmabuf && wrapped->format != 0 && wrapped->original->linux_dmabuf)
        wrapped->original->linux_dmabuf(wrapped->data, frame, wrapped->format, wrapped->width, wrapped->height);
    if (wrapped->original->buffer_done)
        wrapped->original->buffer_done(wrapped->data, frame);
}

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data)
{
    static int (*real)(struct wl_proxy *, void (**)(void), void *);
    if (!real)
        real = (int (*)(struct wl_proxy *, void (**)(void), void *))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") != 0)
        return real(proxy, implementation, data);
    // Lives as long as the frame; a few bytes per frame in a test run are not worth tracking.
    struct wrapped_frame *wrapped = calloc(1, sizeof *wrapped);
    if (!wrapped)
        return -1;
    wrapped->listener = (struct frame_listener){on_buffer, on_flags, on_ready, on_failed,
                                                on_damage, on_linux_dmabuf, on_buffer_done};
    wrapped->original = (const struct frame_listener *)implementation;
    wrapped->data = data;
    return real(proxy, (void (**)(void))&wrapped->listener, wrapped);
}
