// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"

#include <QString>

#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace tarnwick {

// A wl_buffer in memory shared with the compositor, which writes into it and we read from it.
class WaylandShmBuffer {
public:
    struct Layout {
        std::uint32_t format; // a wl_shm format
        int width;
        int height;
        int stride;

        friend bool operator==(const Layout &, const Layout &) = default;
    };

    [[nodiscard]] static Result<std::unique_ptr<WaylandShmBuffer>, QString> create(wl_shm *shm, const Layout &layout);

    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer &) = delete;
    WaylandShmBuffer &operator=(const WaylandShmBuffer &) = delete;

    [[nodiscard]] wl_buffer *buffer() const { return m_buffer; }
    [[nodiscard]] const Layout &layout() const { return m_layout; }
    [[nodiscard]] const std::uint8_t *pixels() const { return static_cast<const std::uint8_t *>(m_memory); }

private:
    WaylandShmBuffer(const Layout &layout, void *memory, std::size_t size, wl_buffer *buffer);

    Layout m_layout;
    void *m_memory;
    std::size_t m_size;
    wl_buffer *m_buffer;
};

} // namespace tarnwick
