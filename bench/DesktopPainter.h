// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bench/DesktopScene.h"

#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/X11Connection.h"

#include <QSize>
#include <QString>

namespace tarnwick::bench {

// Paints the benchmarks' desktop (DesktopScene.h) on the root window, and its moving block.
class DesktopPainter {
public:
    // The screen from (0, 0) to size; the connection must outlive the painter.
    DesktopPainter(const X11Connection &connection, QSize size);

    // The screen's size, when its primary monitor covers all of it as the painter needs: what
    // it paints is then all the host shares.
    [[nodiscard]] static Result<QSize, QString> wholeScreen(const X11Connection &connection);

    // Both return once the X server has drawn what they asked for.
    void paintDesktop();
    // Each step fills the block at a place and in a colour of its own.
    void change(int step);
    // Each step blinks the cursor.
    void blinkCursor(int step);

private:
    void fill(const Block &block);
    void sync();

    const X11Connection &m_connection;
    QSize m_size;
    xcb_gcontext_t m_gc;
};

} // namespace tarnwick::bench
