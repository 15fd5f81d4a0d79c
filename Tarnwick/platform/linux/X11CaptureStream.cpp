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
    m_screenDamage.reset();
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
    if (std::optional<QString> reason = X11ScreenDamage::unsupportedReason(*m_connection)) {
        return reason;
    }
    if (m_connection->hasFailed()) {
        return lostConnection();
    }
    xcb_connection_t *connection = m_connection->get();
    m_screenDamage = std::make_unique<X11ScreenDamage>(*m_connection);
    m_damageEvent = m_screenDamage->notifyEvent();
    m_randrEvent = m_connection->extension(&xcb_randr_id)->first_event;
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
    ImageDamage damage(m_frame.size());
    if (std::exchange(m_damaged, false)) {
        damage = m_screenDamage->take(m_frame).value_or(damage);
    }
    const bool pointerMoved = std::exchange(m_pointerMoved, false) && pointerMovedOnMonitor();
    if (first || !damage.isEmpty() || pointerMoved) {
        // A pointer back where it was, of the same image, leaves the image as it was: no frame.
        if (const std::optional<BgraImageView> image = m_grabber->grab(m_frame, damage); image && !damage.isEmpty()) {
            if (std::optional<QByteArray> jpeg = m_encoder->encode(*image, damage)) {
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
