// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/X11CaptureStream.h"

#include "Tarnwick/platform/linux/X11Log.h"

#include <xcb/randr.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Smallest versions with what is used here: DAMAGE 1.1 for subtracting into a region, XFIXES 2
// for regions and the cursor image.
constexpr std::uint32_t damageMajor = 1, damageMinor = 1;
constexpr std::uint32_t xfixesMajor = 2, xfixesMinor = 0;

} // namespace

X11CaptureStream::X11CaptureStream(std::function<void(QByteArray)> deliverFrame,
                                   std::function<void(QString)> deliverError)
    : m_deliverFrame(std::move(deliverFrame)), m_deliverError(std::move(deliverError))
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { takeFrame(); });
}

X11CaptureStream::~X11CaptureStream()
{
    m_notifier.reset();
    m_grabber.reset();
    if (m_connection && !m_connection->hasFailed()) {
        if (m_damage != 0) {
            xcb_damage_destroy(m_connection->get(), m_damage);
        }
        if (m_damagedRegion != 0) {
            xcb_xfixes_destroy_region(m_connection->get(), m_damagedRegion);
        }
        xcb_flush(m_connection->get());
    }
}

std::optional<QString> X11CaptureStream::open(const QByteArray &xDisplayName, const QString &displayID)
{
    Result<std::unique_ptr<X11Connection>, QString> connection = X11Connection::open(xDisplayName);
    if (!connection) {
        return connection.failure();
    }
    m_connection = std::move(connection).value();
    m_displayID = displayID;

    const Result<QList<CaptureDisplay>, QString> monitors = m_connection->monitors();
    if (!monitors) {
        return monitors.failure();
    }
    const auto monitor = std::find_if(monitors.value().begin(), monitors.value().end(),
                                      [&](const CaptureDisplay &display) { return display.displayID == displayID; });
    if (monitor == monitors.value().end()) {
        return u"The display “%1” isn’t connected."_s.arg(displayID);
    }
    m_frame = monitor->frame;
    if (std::optional<QString> reason = X11ScreenGrabber::unsupportedReason(*m_connection)) {
        return reason;
    }
    if (std::optional<QString> failure = watch()) {
        return failure;
    }
    m_grabber = std::make_unique<X11ScreenGrabber>(*m_connection, m_frame.size());
    m_encoder = std::make_unique<FrameEncoder>(FrameSize{m_frame.width(), m_frame.height()});

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection->get()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    m_pointerNear = pointerNearMonitor().value_or(true);
    m_damaged = true;
    qCDebug(lcX11, "Capturing %s (%dx%d at %d,%d) of the X display %s: grabs %s shared memory, pointer moves %s",
            qUtf8Printable(displayID), m_frame.width(), m_frame.height(), m_frame.x(), m_frame.y(),
            qUtf8Printable(m_connection->displayName()), m_grabber->usesSharedMemory() ? "through" : "without",
            m_inputOpcode != 0 ? "seen through XInput 2" : "seen with the next damage only");
    readEvents();
    return std::nullopt;
}

// Asks for damage reports on the root window and for RandR changes of the monitors.
std::optional<QString> X11CaptureStream::watch()
{
    xcb_connection_t *connection = m_connection->get();
    const xcb_query_extension_reply_t *damage = m_connection->extension(&xcb_damage_id);
    if (damage == nullptr) {
        return u"The X server can’t report screen changes (it lacks the DAMAGE extension)."_s;
    }
    if (m_connection->extension(&xcb_xfixes_id) == nullptr) {
        return u"The X server lacks the XFIXES extension, which capture needs."_s;
    }
    const XcbReply<xcb_xfixes_query_version_reply_t> xfixes(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, xfixesMajor, xfixesMinor), nullptr));
    const XcbReply<xcb_damage_query_version_reply_t> damageVersion(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, damageMajor, damageMinor), nullptr));
    if (!xfixes || !damageVersion) {
        return lostConnection();
    }
    if (xfixes->major_version < xfixesMajor ||
        (damageVersion->major_version == damageMajor && damageVersion->minor_version < damageMinor)) {
        return u"The X server’s DAMAGE or XFIXES extension is too old for capture."_s;
    }
    m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    m_randrEvent = m_connection->extension(&xcb_randr_id)->first_event;

    // One report each time damage appears after it was taken; nothing more until the next take,
    // so a busy screen costs one event per frame.
    m_damage = xcb_generate_id(connection);
    xcb_damage_create(connection, m_damage, m_connection->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    m_damagedRegion = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, m_damagedRegion, 0, nullptr);
    xcb_randr_select_input(connection, m_connection->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    watchPointer();
    // Adding or removing a monitor only reconfigures the root window.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_connection->root(), XCB_CW_EVENT_MASK, &structure);
    xcb_flush(connection);
    return m_connection->hasFailed() ? std::optional(lostConnection()) : std::nullopt;
}

// The pointer is drawn into the frames, but moving it damages nothing: raw motion events tell
// when it moved, from devices and from XTest, though not from another client's warp. XInput 2.1
// delivers them during grabs too, as while something is dragged. A server without XInput 2
// shows pointer moves with the next damage only.
void X11CaptureStream::watchPointer()
{
    xcb_connection_t *connection = m_connection->get();
    const xcb_query_extension_reply_t *input = m_connection->extension(&xcb_input_id);
    if (input == nullptr) {
        return;
    }
    const XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 1), nullptr));
    if (!version || version->major_version < 2) {
        return;
    }
    m_inputOpcode = input->major_opcode;
    struct {
        xcb_input_event_mask_t header;
        std::uint32_t mask;
    } rawMotion{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(connection, m_connection->root(), 1, &rawMotion.header);
}

void X11CaptureStream::readEvents()
{
    if (m_failed) {
        return;
    }
    bool monitorsChanged = false;
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection->get())}) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent) {
            m_damaged = true;
        } else if (type == XCB_GE_GENERIC && m_inputOpcode != 0) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event.get());
            m_pointerMoved =
                m_pointerMoved || (generic->extension == m_inputOpcode && generic->event_type == XCB_INPUT_RAW_MOTION);
        } else if (type == XCB_CONFIGURE_NOTIFY || type == m_randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                   type == m_randrEvent + XCB_RANDR_NOTIFY) {
            monitorsChanged = true;
        }
    }
    if (m_connection->hasFailed()) {
        fail(lostConnection());
        return;
    }
    if (monitorsChanged) {
        checkMonitor();
    }
    scheduleFrame();
}

// Follows the monitor when it moves; a monitor that is gone or has another size ends the capture,
// since the phone was told the size when it connected.
void X11CaptureStream::checkMonitor()
{
    const Result<QList<CaptureDisplay>, QString> monitors = m_connection->monitors();
    if (!monitors) {
        fail(monitors.failure());
        return;
    }
    for (const CaptureDisplay &display : monitors.value()) {
        if (display.displayID != m_displayID) {
            continue;
        }
        if (display.frame.size() != m_frame.size()) {
            fail(u"The display “%1” changed its size."_s.arg(m_displayID));
            return;
        }
        if (display.frame != m_frame)
            qCDebug(lcX11, "%s moved to %d,%d", qUtf8Printable(m_displayID), display.frame.x(), display.frame.y());
        m_frame = display.frame;
        return;
    }
    fail(u"The display “%1” was disconnected."_s.arg(m_displayID));
}

// Frames are taken from the event loop, never from inside the event handling that asked for one.
void X11CaptureStream::scheduleFrame()
{
    if (m_failed || (!m_damaged && !m_pointerMoved) || m_frameTimer.isActive()) {
        return;
    }
    const FramePacer::Clock::duration delay = m_pacer.delayBeforeNextFrame(FramePacer::Clock::now());
    m_frameTimer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void X11CaptureStream::takeFrame()
{
    if (m_failed || (!m_damaged && !m_pointerMoved)) {
        return;
    }
    // Looking at the damage and the pointer is paced like the frames, so changes elsewhere on
    // the screen cost at most fifteen round trips a second. The first frame shows what is there
    // already.
    m_pacer.frameTaken(FramePacer::Clock::now());
    const bool first = std::exchange(m_firstFrame, false);
    const bool damaged = std::exchange(m_damaged, false) && damageTouchesMonitor();
    const bool pointerMoved = std::exchange(m_pointerMoved, false) && pointerMovedOnMonitor();
    if (first || damaged || pointerMoved) {
        if (const std::optional<BgraImageView> image = m_grabber->grab(m_frame)) {
            if (std::optional<QByteArray> jpeg = m_encoder->encode(*image)) {
                m_deliverFrame(*std::move(jpeg));
            }
        }
    }
    // Waiting for replies may have queued events that the socket will not announce again.
    readEvents();
}

// Whether the pointer is on the monitor now or was at the last look: either way the frame
// shows it somewhere else than the last one did.
bool X11CaptureStream::pointerMovedOnMonitor()
{
    const std::optional<bool> near = pointerNearMonitor();
    return near && (std::exchange(m_pointerNear, *near) || *near);
}

std::optional<bool> X11CaptureStream::pointerNearMonitor() const
{
    const XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
        m_connection->get(), xcb_query_pointer(m_connection->get(), m_connection->root()), nullptr));
    if (!pointer) {
        return std::nullopt;
    }
    // Room for the largest usual pointer image around its hot spot.
    constexpr int pointerReach = 64;
    return m_frame.adjusted(-pointerReach, -pointerReach, pointerReach, pointerReach)
        .contains(pointer->root_x, pointer->root_y);
}

// Takes all damage so far, which re-arms the report, and tells whether any of it is on the monitor.
bool X11CaptureStream::damageTouchesMonitor()
{
    xcb_connection_t *connection = m_connection->get();
    xcb_damage_subtract(connection, m_damage, XCB_NONE, m_damagedRegion);
    const XcbReply<xcb_xfixes_fetch_region_reply_t> region(
        xcb_xfixes_fetch_region_reply(connection, xcb_xfixes_fetch_region(connection, m_damagedRegion), nullptr));
    if (!region) {
        return false;
    }
    const xcb_rectangle_t *rectangles = xcb_xfixes_fetch_region_rectangles(region.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    for (int index = 0; index < count; ++index) {
        const xcb_rectangle_t &rectangle = rectangles[index];
        if (m_frame.intersects(QRect(rectangle.x, rectangle.y, rectangle.width, rectangle.height))) {
            return true;
        }
    }
    return false;
}

void X11CaptureStream::fail(const QString &description)
{
    m_failed = true;
    m_frameTimer.stop();
    m_notifier.reset();
    m_deliverError(description);
}

QString X11CaptureStream::lostConnection() const
{
    return u"The connection to the X display “%1” was lost."_s.arg(m_connection->displayName());
}

} // namespace tarnwick
