// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/capture/ImageDamage.h"
#include "Tarnwick/platform/linux/X11Connection.h"

#include <QRect>

#include <optional>

#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xproto.h>

namespace tarnwick {

// Copies a rectangle of the root window, with the pointer drawn in, into memory the encoder reads.
// Shared memory saves a copy of every frame through the socket, and is the kept image: only the
// rows that changed are read again into it. A server that cannot share memory with us (a remote
// one) gets plain GetImage of the whole rectangle instead.
class X11ScreenGrabber {
public:
    // Why the screen cannot be grabbed, if it cannot: only a 24-bit true-colour screen with
    // 32-bit pixels is read.
    [[nodiscard]] static std::optional<QString> unsupportedReason(const X11Connection &connection);

    // For rectangles of the given size; the connection must outlive the grabber.
    X11ScreenGrabber(const X11Connection &connection, QSize size);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber &) = delete;
    X11ScreenGrabber &operator=(const X11ScreenGrabber &) = delete;

    [[nodiscard]] bool usesSharedMemory() const { return m_sharedMemory != nullptr; }

    // The rectangle's pixels, valid until the next grab; none when the server refuses (the
    // rectangle is no longer on the screen, or the connection is gone). damage comes as what
    // changed on the rectangle since the last grab, in its pixels, and leaves as where the image
    // differs from the last one: with the pointer's rectangles then and now where it moved,
    // changed or had rows under it read again, or all of it for the first grab, one of another
    // place and one after a grab that failed.
    [[nodiscard]] std::optional<BgraImageView> grab(QRect rectangle, ImageDamage &damage);

private:
    // A pointer image and its place on the rectangle, not clipped to it.
    struct DrawnPointer {
        std::uint32_t serial = 0;
        QRect image;

        friend bool operator==(const DrawnPointer &, const DrawnPointer &) = default;
    };

    void attachSharedMemory();
    [[nodiscard]] std::uint8_t *readRows(QRect rectangle, const QList<ImageDamage::RowSpan> &rows);
    static void drawPointer(const xcb_xfixes_get_cursor_image_reply_t &pointer, QRect rectangle, std::uint8_t *pixels);

    const X11Connection &m_connection;
    QSize m_size;
    std::uint8_t *m_sharedMemory = nullptr;
    xcb_shm_seg_t m_segment = 0;
    XcbReply<xcb_get_image_reply_t> m_image; // without shared memory
    std::optional<QRect> m_lastRectangle;    // of the last grab that worked
    QRect m_lastPointer;                     // where it was drawn then, in the image's pixels
    std::optional<DrawnPointer> m_lastDrawn; // the pointer as the last grab drew it
};

} // namespace tarnwick
