// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/WaylandShmBuffer.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString couldNotShare(int error)
{
    return u"Couldn’t share memory with the compositor: %1."_s.arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

Result<std::unique_ptr<WaylandShmBuffer>, QString> WaylandShmBuffer::create(wl_shm *shm, const Layout &layout)
{
    if (layout.width <= 0 || layout.height <= 0 || layout.stride < layout.width * 4) {
        return u"The compositor asked for a %1×%2 buffer with %3 bytes a row, which can’t hold its pixels."_s
            .arg(layout.width)
            .arg(layout.height)
            .arg(layout.stride);
    }
    const std::size_t size = std::size_t(layout.stride) * std::size_t(layout.height);
    const int fd = ::memfd_create("tarnwick-screen", MFD_CLOEXEC);
    if (fd < 0) {
        return couldNotShare(errno);
    }
    if (::ftruncate(fd, off_t(size)) != 0) {
        const int error = errno;
        ::close(fd);
        return couldNotShare(error);
    }
    void *memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        return couldNotShare(error);
    }
    // The buffer keeps the pool's memory; neither the pool nor our descriptor is needed after.
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(size));
    wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, layout.width, layout.height, layout.stride, layout.format);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return std::unique_ptr<WaylandShmBuffer>(new WaylandShmBuffer(layout, memory, size, buffer));
}

WaylandShmBuffer::WaylandShmBuffer(const Layout &layout, void *memory, std::size_t size, wl_buffer *buffer)
    : m_layout(layout), m_memory(memory), m_size(size), m_buffer(buffer)
{
}

WaylandShmBuffer::~WaylandShmBuffer()
{
    wl_buffer_destroy(m_buffer);
    ::munmap(m_memory, m_size);
}

} // namespace tarnwick
