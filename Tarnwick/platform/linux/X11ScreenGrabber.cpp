// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr std::uint32_t allPlanes = ~std::uint32_t(0);

const xcb_visualtype_t *rootVisual(const xcb_screen_t &screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen.root_visual) {
                return visuals.data;
            }
        }
    }
    return nullptr;
}

int bitsPerPixel(const xcb_setup_t &setup, std::uint8_t depth)
{
    for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

// Premultiplied pointer pixels over opaque screen pixels, both 0xAARRGGBB in memory order BGRA.
std::uint32_t blend(std::uint32_t pointer, std::uint32_t screen)
{
    const std::uint32_t alpha = pointer >> 24;
    if (alpha == 0) {
        return screen;
    }
    if (alpha == 255) {
        return pointer;
    }
    std::uint32_t result = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t over = (pointer >> shift) & 0xff;
        const std::uint32_t under = (screen >> shift) & 0xff;
        result |= std::min<std::uint32_t>(255, over + (under * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

// Whether the bands read for the damage take in any row of the rectangle.
bool readsRowsOf(const ImageDamage &damage, QRect rectangle)
{
    if (damage.isAll()) {
        return true;
    }
    const QList<ImageDamage::RowSpan> spans = damage.rowSpans();
    return std::ranges::any_of(spans, [&](ImageDamage::RowSpan span) {
        return span.first <= rectangle.bottom() && span.last > rectangle.top();
    });
}

} // namespace

std::optional<QString> X11ScreenGrabber::unsupportedReason(const X11Connection &connection)
{
    const xcb_screen_t &screen = connection.screen();
    const xcb_setup_t &setup = *xcb_get_setup(connection.get());
    const xcb_visualtype_t *visual = rootVisual(screen);
    const bool bgra = (screen.root_depth == 24 || screen.root_depth == 32) &&
                      bitsPerPixel(setup, screen.root_depth) == 32 &&
                      setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && visual != nullptr &&
                      visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000 &&
                      visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    if (bgra) {
        return std::nullopt;
    }
    return u"The X screen’s colour format (depth %1) can’t be captured; Tarnwick needs 24-bit colour."_s.arg(
        screen.root_depth);
}

X11ScreenGrabber::X11ScreenGrabber(const X11Connection &connection, QSize size) : m_connection(connection), m_size(size)
{
    attachSharedMemory();
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    if (m_sharedMemory != nullptr) {
        if (!m_connection.hasFailed()) {
            xcb_shm_detach(m_connection.get(), m_segment);
            xcb_flush(m_connection.get());
        }
        shmdt(m_sharedMemory);
    }
}

void X11ScreenGrabber::attachSharedMemory()
{
    if (m_connection.extension(&xcb_shm_id) == nullptr) {
        return;
    }
    const std::size_t bytes = std::size_t(m_size.width()) * std::size_t(m_size.height()) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) {
        return;
    }
    void *memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void *>(-1)) { // NOLINT(performance-no-int-to-ptr)
        shmctl(id, IPC_RMID, nullptr);
        return;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection.get());
    const XcbReply<xcb_generic_error_t> error(
        xcb_request_check(m_connection.get(), xcb_shm_attach_checked(m_connection.get(), segment, id, 0)));
    // Marked for removal now that both sides are attached: it goes away with the last of us.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // The server cannot see our memory (another machine or another IPC namespace).
        shmdt(memory);
        return;
    }
    m_sharedMemory = static_cast<std::uint8_t *>(memory);
    m_segment = segment;
}

std::optional<BgraImageView> X11ScreenGrabber::grab(QRect rectangle, ImageDamage &damage)
{
    if (rectangle.size() != m_size) {
        return std::nullopt;
    }
    // Which rows to read depends on where the pointer is now.
    xcb_connection_t *connection = m_connection.get();
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> pointer(
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
    const std::optional<DrawnPointer> drawn =
        pointer ? std::optional(DrawnPointer{pointer->cursor_serial, QRect(pointer->x - pointer->xhot - rectangle.x(),
                                                                           pointer->y - pointer->yhot - rectangle.y(),
                                                                           pointer->width, pointer->height)})
                : std::nullopt;
    const QRect pointerRectangle = drawn ? drawn->image.intersected(QRect(QPoint(0, 0), m_size)) : QRect();
    if (std::exchange(m_lastRectangle, std::nullopt) != rectangle) {
        damage = ImageDamage::all(m_size);
    }
    // A still pointer of the same image stays drawn in the kept image while no row under it is
    // read again, so that it costs a frame nothing. Reading any of its rows wipes it with the
    // screen's own pixels there: then all its rows, old and new, are read and it is drawn afresh.
    const bool pointerKept =
        m_sharedMemory != nullptr && drawn && drawn == m_lastDrawn && !readsRowsOf(damage, m_lastPointer);
    if (!pointerKept) {
        damage.add(m_lastPointer);
        damage.add(pointerRectangle);
    }
    const QList<ImageDamage::RowSpan> rows =
        m_sharedMemory != nullptr ? damage.rowSpans() : QList<ImageDamage::RowSpan>{{0, m_size.height()}};
    std::uint8_t *pixels = readRows(rectangle, rows);
    if (pixels == nullptr) {
        return std::nullopt;
    }
    if (pointer && !pointerKept) {
        drawPointer(*pointer, rectangle, pixels);
    }
    m_lastRectangle = rectangle;
    m_lastPointer = pointerRectangle;
    m_lastDrawn = drawn;
    return BgraImageView{pixels, qsizetype(m_size.width()) * 4, m_size.width(), m_size.height()};
}

// Full-width bands of rows, each straight into its place in shared memory; without it, all rows.
std::uint8_t *X11ScreenGrabber::readRows(QRect rectangle, const QList<ImageDamage::RowSpan> &rows)
{
    xcb_connection_t *connection = m_connection.get();
    const auto x = std::int16_t(rectangle.x());
    const auto width = std::uint16_t(rectangle.width());
    if (m_sharedMemory == nullptr) {
        const auto height = std::uint16_t(rectangle.height());
        m_image.reset(xcb_get_image_reply(connection,
                                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection.root(), x,
                                                        std::int16_t(rectangle.y()), width, height, allPlanes),
                                          nullptr));
        const bool whole = m_image && xcb_get_image_data_length(m_image.get()) >= width * height * 4;
        return whole ? xcb_get_image_data(m_image.get()) : nullptr;
    }
    QList<xcb_shm_get_image_cookie_t> cookies;
    for (const ImageDamage::RowSpan span : rows) {
        cookies.append(xcb_shm_get_image(connection, m_connection.root(), x, std::int16_t(rectangle.y() + span.first),
                                         width, std::uint16_t(span.last - span.first), allPlanes,
                                         XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment,
                                         std::uint32_t(span.first) * std::uint32_t(width) * 4));
    }
    bool read = true;
    for (const xcb_shm_get_image_cookie_t cookie : cookies) {
        read = XcbReply<xcb_shm_get_image_reply_t>(xcb_shm_get_image_reply(connection, cookie, nullptr)) && read;
    }
    return read ? m_sharedMemory : nullptr;
}

void X11ScreenGrabber::drawPointer(const xcb_xfixes_get_cursor_image_reply_t &pointer, QRect rectangle,
                                   std::uint8_t *pixels)
{
    // The pointer's rectangle on the captured one, clipped to it.
    const QRect image(pointer.x - pointer.xhot, pointer.y - pointer.yhot, pointer.width, pointer.height);
    const QRect visible = image.intersected(rectangle);
    if (visible.isEmpty()) {
        return;
    }
    const std::uint32_t *pointerPixels = xcb_xfixes_get_cursor_image_cursor_image(&pointer);
    for (int row = visible.top(); row <= visible.bottom(); ++row) {
        const std::uint32_t *from = pointerPixels + std::ptrdiff_t(row - image.top()) * image.width();
        auto *to =
            reinterpret_cast<std::uint32_t *>(pixels) + std::ptrdiff_t(row - rectangle.top()) * rectangle.width();
        for (int column = visible.left(); column <= visible.right(); ++column) {
            std::uint32_t &screen = to[column - rectangle.left()];
            screen = blend(from[column - image.left()], screen);
        }
    }
}

} // namespace tarnwick
