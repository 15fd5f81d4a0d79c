// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The benchmarks' desktop (DesktopScene.h) on a Wayland compositor: a fullscreen client in shared
// memory that paints the page and moves the block when told, one command a line on standard input:
//   page        paints the page afresh
//   change N    draws step N's block
//   cursor N    blinks the cursor, its step N
//   raise       shows the page in a new window, above the windows that came since
// and says on standard output what the compositor has shown, CLOCK_MONOTONIC in nanoseconds:
//   ready WIDTH HEIGHT        when the page is shown at the size the compositor chose: once, and
//                             again after each raise
//   shown page|N NANOSECONDS  when the compositor is done with the frame that showed the page or
//                             step N (and every step before it): the wl_surface.frame callback of
//                             its commit, the nearest a client gets to the X server's answer back
// Commands that come faster than the compositor takes frames are drawn together in the next one.
// It ends at the end of its input or on TERM, with status 1 when the compositor went away.
//   bench_wayland_desktop     (WAYLAND_DISPLAY names the compositor)

#include "bench/DesktopScene.h"

#include <QByteArray>
#include <QList>
#include <QRect>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

using namespace tarnwick::bench;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_wayland_desktop: %s\n", what);
    std::exit(1);
}

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One of the buffers the surface shows in turn: a compositor may read a buffer until it releases
// it, so the next frame is drawn into another.
struct Client;

struct Buffer {
    Client *client = nullptr;
    wl_buffer *buffer = nullptr;
    std::uint32_t *pixels = nullptr;
    bool busy = false;
    // What changed in the scene since this buffer was last brought up to date.
    QRect stale;
};

// What a commit shows: the page painted afresh, and the last step drawn.
struct Shown {
    bool page = false;
    int step = 0;
};

struct Client {
    wl_display *display = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *base = nullptr;
    wl_surface *surface = nullptr;
    xdg_surface *xdgSurface = nullptr;
    xdg_toplevel *toplevel = nullptr;
    wl_callback *frame = nullptr;

    // Drawn at once at any size, since a surface must show something to be made fullscreen; then
    // at the size the compositor chose.
    QSize wanted{640, 480};
    bool fullscreen = false;
    bool configured = false;
    QSize size;
    std::vector<std::uint32_t> scene;
    std::array<Buffer, 3> buffers{};
    void *pool = nullptr;
    std::size_t poolBytes = 0;

    // What the surface has not been told of yet, what the next commit shows, and what the commit
    // on its way to the screen showed.
    QRect damage;
    Shown next;
    std::optional<Shown> inFlight;
    bool dirty = false;
    bool announced = false;
    QByteArray input;
};

void draw(Client &client);
void mapWindow(Client &client);
void unmapWindow(Client &client);

void bufferReleased(void *data, wl_buffer *)
{
    auto *buffer = static_cast<Buffer *>(data);
    buffer->busy = false;
    if (buffer->client->dirty) {
        draw(*buffer->client);
    }
}

const wl_buffer_listener bufferListener = {.release = bufferReleased};

void releaseBuffers(Client &client)
{
    for (Buffer &buffer : client.buffers) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
        }
        buffer = Buffer{};
    }
    if (client.pool != nullptr) {
        munmap(client.pool, client.poolBytes);
        client.pool = nullptr;
    }
}

// The scene and its buffers at a new size: the page, shown whole.
void resize(Client &client, QSize size)
{
    releaseBuffers(client);
    client.size = size;
    client.scene = desktopPage(size);
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    client.poolBytes = bytes * client.buffers.size();
    const int fd = memfd_create("bench_wayland_desktop", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(client.poolBytes)) < 0) {
        fail("cannot make a shared memory buffer");
    }
    client.pool = mmap(nullptr, client.poolBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (client.pool == MAP_FAILED) {
        fail("cannot map a shared memory buffer");
    }
    wl_shm_pool *pool = wl_shm_create_pool(client.shm, fd, std::int32_t(client.poolBytes));
    for (std::size_t i = 0; i < client.buffers.size(); ++i) {
        Buffer &buffer = client.buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool, std::int32_t(i * bytes), size.width(), size.height(),
                                                  size.width() * 4, WL_SHM_FORMAT_XRGB8888);
        buffer.pixels = reinterpret_cast<std::uint32_t *>(static_cast<char *>(client.pool) + i * bytes);
        buffer.client = &client;
        buffer.stale = QRect(QPoint(0, 0), size);
        wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
    client.damage = QRect(QPoint(0, 0), size);
    client.next.page = true;
}

void frameDone(void *data, wl_callback *callback, std::uint32_t)
{
    auto &client = *static_cast<Client *>(data);
    wl_callback_destroy(callback);
    client.frame = nullptr;
    const long long at = monotonicNanoseconds();
    const Shown shown = *client.inFlight;
    client.inFlight.reset();
    if (client.fullscreen && client.size == client.wanted) {
        if (!client.announced) {
            client.announced = true;
            std::printf("ready %d %d\n", client.size.width(), client.size.height());
        } else if (shown.page) {
            std::printf("shown page %lld\n", at);
        }
        if (shown.step > 0) {
            std::printf("shown %d %lld\n", shown.step, at);
        }
        std::fflush(stdout);
    }
    if (client.dirty) {
        draw(client);
    }
}

const wl_callback_listener frameListener = {.done = frameDone};

Buffer *freeBuffer(Client &client)
{
    for (Buffer &buffer : client.buffers) {
        if (!buffer.busy) {
            return &buffer;
        }
    }
    return nullptr;
}

// Now, unless a frame is still on its way to the screen or every buffer is the compositor's: then
// as soon as that is over.
void draw(Client &client)
{
    client.dirty = true;
    if (!client.configured || client.frame != nullptr) {
        return;
    }
    if (client.size != client.wanted) {
        resize(client, client.wanted);
    }
    Buffer *buffer = freeBuffer(client);
    if (buffer == nullptr) {
        return;
    }
    client.dirty = false;
    const int width = client.size.width();
    const QRect stale = buffer->stale;
    for (int y = stale.top(); y <= stale.bottom(); ++y) {
        const std::size_t row = std::size_t(y) * std::size_t(width);
        std::copy_n(client.scene.data() + row + stale.left(), stale.width(), buffer->pixels + row + stale.left());
    }
    buffer->stale = QRect();
    buffer->busy = true;
    wl_surface_attach(client.surface, buffer->buffer, 0, 0);
    wl_surface_damage_buffer(client.surface, client.damage.x(), client.damage.y(), client.damage.width(),
                             client.damage.height());
    client.damage = QRect();
    client.frame = wl_surface_frame(client.surface);
    wl_callback_add_listener(client.frame, &frameListener, &client);
    client.inFlight = client.next;
    client.next = Shown{};
    wl_surface_commit(client.surface);
}

void changed(Client &client, QRect area)
{
    for (Buffer &buffer : client.buffers) {
        buffer.stale |= area;
    }
    client.damage |= area;
    draw(client);
}

void command(Client &client, const QByteArray &line)
{
    if (line == "raise") {
        unmapWindow(client);
        mapWindow(client);
        return;
    }
    if (client.size.isEmpty()) {
        return; // not drawn yet: the first frame shows the page whole anyway
    }
    if (line == "page") {
        client.scene = desktopPage(client.size);
        // The steps after it count from 1 again: none before it is to be said after it.
        client.next = Shown{.page = true};
        changed(client, QRect(QPoint(0, 0), client.size));
        return;
    }
    const QList<QByteArray> words = line.split(' ');
    bool ok = false;
    const int step = words.size() == 2 ? words[1].toInt(&ok) : 0;
    if (!ok || step <= 0 || (words[0] != "change" && words[0] != "cursor")) {
        std::fprintf(stderr, "bench_wayland_desktop: unknown command “%s”\n", line.constData());
        std::exit(2);
    }
    const bool cursor = words[0] == "cursor";
    const Block block = cursor ? cursorBlink(step) : changeBlock(client.size, step);
    const int width = client.size.width();
    for (int y = block.rect.top(); y <= block.rect.bottom(); ++y) {
        std::fill_n(client.scene.data() + std::size_t(y) * std::size_t(width) + block.rect.left(), block.rect.width(),
                    block.colour);
    }
    if (!cursor) {
        client.next.step = step;
    }
    changed(client, block.rect);
}

void toplevelConfigure(void *data, xdg_toplevel *, std::int32_t width, std::int32_t height, wl_array *states)
{
    auto &client = *static_cast<Client *>(data);
    if (width > 0 && height > 0) {
        client.wanted = QSize(width, height);
    }
    client.fullscreen = false;
    for (const auto *state = static_cast<const std::uint32_t *>(states->data);
         reinterpret_cast<const char *>(state) < static_cast<const char *>(states->data) + states->size; ++state) {
        client.fullscreen = client.fullscreen || *state == XDG_TOPLEVEL_STATE_FULLSCREEN;
    }
}

void toplevelClose(void *, xdg_toplevel *) {}

const xdg_toplevel_listener toplevelListener = {.configure = toplevelConfigure, .close = toplevelClose};

void surfaceConfigure(void *data, xdg_surface *surface, std::uint32_t serial)
{
    auto &client = *static_cast<Client *>(data);
    xdg_surface_ack_configure(surface, serial);
    client.configured = true;
    if (client.size != client.wanted) {
        draw(client);
    }
}

const xdg_surface_listener surfaceListener = {.configure = surfaceConfigure};

void ping(void *, xdg_wm_base *base, std::uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener baseListener = {.ping = ping};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t)
{
    auto &client = *static_cast<Client *>(data);
    const QByteArrayView named(interface);
    if (named == wl_compositor_interface.name) {
        client.compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (named == wl_shm_interface.name) {
        client.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (named == xdg_wm_base_interface.name) {
        client.base = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client.base, &baseListener, nullptr);
    }
}

void globalRemoved(void *, wl_registry *, std::uint32_t) {}

const wl_registry_listener registryListener = {.global = global, .global_remove = globalRemoved};

// A window of its own, new: the compositor puts it above every other, and it is drawn whole once
// it is configured.
void mapWindow(Client &client)
{
    client.surface = wl_compositor_create_surface(client.compositor);
    client.xdgSurface = xdg_wm_base_get_xdg_surface(client.base, client.surface);
    xdg_surface_add_listener(client.xdgSurface, &surfaceListener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.xdgSurface);
    xdg_toplevel_add_listener(client.toplevel, &toplevelListener, &client);
    xdg_toplevel_set_title(client.toplevel, "bench_wayland_desktop");
    xdg_toplevel_set_fullscreen(client.toplevel, nullptr);
    wl_surface_commit(client.surface);
}

void unmapWindow(Client &client)
{
    if (client.frame != nullptr) {
        wl_callback_destroy(client.frame);
        client.frame = nullptr;
    }
    xdg_toplevel_destroy(client.toplevel);
    xdg_surface_destroy(client.xdgSurface);
    wl_surface_destroy(client.surface);
    releaseBuffers(client);
    client.size = QSize();
    client.inFlight.reset();
    client.next = Shown{};
    client.damage = QRect();
    client.configured = false;
    client.fullscreen = false;
    client.dirty = false;
    client.announced = false;
}

// Whole lines of standard input, as they come; false at its end.
bool readInput(Client &client)
{
    char chunk[4096];
    const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
    if (count < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (count == 0) {
        return false;
    }
    client.input.append(chunk, count);
    for (qsizetype end = client.input.indexOf('\n'); end >= 0; end = client.input.indexOf('\n')) {
        const QByteArray line = client.input.left(end).trimmed();
        client.input.remove(0, end + 1);
        if (!line.isEmpty()) {
            command(client, line);
        }
    }
    return true;
}

} // namespace

int main()
{
    Client client;
    client.display = wl_display_connect(nullptr);
    if (client.display == nullptr) {
        fail("cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
    }
    wl_registry *registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &registryListener, &client);
    wl_display_roundtrip(client.display);
    if (client.compositor == nullptr || client.shm == nullptr || client.base == nullptr) {
        fail("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    }
    mapWindow(client);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    std::array<pollfd, 3> fds{pollfd{wl_display_get_fd(client.display), POLLIN, 0}, pollfd{STDIN_FILENO, POLLIN, 0},
                              pollfd{signalFd, POLLIN, 0}};
    for (;;) {
        while (wl_display_prepare_read(client.display) != 0) {
            wl_display_dispatch_pending(client.display);
        }
        if (wl_display_flush(client.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(client.display);
            fail("the connection to the compositor broke");
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            wl_display_cancel_read(client.display);
            if (errno == EINTR) {
                continue;
            }
            fail("poll failed");
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(client.display) < 0) {
                fail("the connection to the compositor broke");
            }
        } else {
            wl_display_cancel_read(client.display);
        }
        if (wl_display_dispatch_pending(client.display) < 0) {
            fail("the connection to the compositor broke");
        }
        if ((fds[2].revents & POLLIN) != 0) {
            break;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0 && !readInput(client)) {
            break;
        }
    }
    releaseBuffers(client);
    wl_display_disconnect(client.display);
    return 0;
}
