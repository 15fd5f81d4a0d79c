// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace tarnwick {

// MCU rows [first, last) of a frame.
struct McuRowRange {
    int first = 0;
    int last = 0;
};

// Makes rows of the planes just before they are compressed, on the thread that compresses them,
// so that the compressor finds them in that core's cache and a frame needs one hand-off to the
// threads, not one to scale and one to compress: given the strip and the rows [first, last) of
// its run still to come, it makes at least the first and answers how many it made, 0 when it
// failed. A reference to the function, which must outlive it; empty, the planes are whole.
class RowMaker {
public:
    RowMaker() = default;
    template <typename Function>
    explicit RowMaker(const Function &function)
        : m_context(&function), m_call([](const void *context, int strip, McuRowRange rows) {
              return (*static_cast<const Function *>(context))(strip, rows);
          })
    {
    }

    [[nodiscard]] bool empty() const { return m_call == nullptr; }
    int operator()(int strip, McuRowRange rows) const { return m_call(m_context, strip, rows); }

private:
    const void *m_context = nullptr;
    int (*m_call)(const void *context, int strip, McuRowRange rows) = nullptr;
};

// How many strips share rows rows of blocks among at most mostStrips threads: no strip is empty.
[[nodiscard]] inline int stripsFor(std::size_t rows, int mostStrips)
{
    return int(std::min(std::size_t(std::max(mostStrips, 0)), rows));
}

// The one way a frame's rows of blocks (ascending, no row twice) are shared out, for scaling and
// for compression alike: strip of strips takes about as many rows as each other one, in order,
// and function(McuRowRange) is called for each run of neighbouring rows in its share, so that
// each run is made in one go.
template <typename Function>
void forEachRunInStrip(std::span<const int> rows, int strip, int strips, const Function &function)
{
    if (strips <= 0 || strip < 0 || strip >= strips) {
        return;
    }
    const std::size_t count = rows.size();
    const std::size_t end = count * std::size_t(strip + 1) / std::size_t(strips);
    for (std::size_t at = count * std::size_t(strip) / std::size_t(strips); at < end;) {
        std::size_t runEnd = at + 1;
        while (runEnd < end && rows[runEnd] == rows[runEnd - 1] + 1) {
            ++runEnd;
        }
        function(McuRowRange{rows[at], rows[runEnd - 1] + 1});
        at = runEnd;
    }
}

} // namespace tarnwick
