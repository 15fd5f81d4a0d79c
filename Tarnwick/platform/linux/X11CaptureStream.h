// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/FrameEncoder.h"
#include "Tarnwick/capture/FramePacer.h"
#include "Tarnwick/platform/linux/X11Connection.h"
#include "Tarnwick/platform/linux/X11ScreenDamage.h"
#include "Tarnwick/platform/linux/X11ScreenGrabber.h"

#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// One running capture of one RandR monitor, living on the capture thread: it waits for the X
// server to report damage on the monitor or a move of the pointer, then grabs what changed, and
// encodes and hands over a frame, at most fifteen a second. Nothing runs while the screen and pointer are still.
class X11CaptureStream : public QObject {
public:
    X11CaptureStream(std::function<void(QByteArray)> deliverFrame, std::function<void(QString)> deliverError);
    ~X11CaptureStream() override;
    X11CaptureStream(const X11CaptureStream &) = delete;
    X11CaptureStream &operator=(const X11CaptureStream &) = delete;

    // On the capture thread: connects to the X display and starts watching the monitor. The
    // failure reads as a sentence for the person; after one the stream does nothing.
    [[nodiscard]] std::optional<QString> open(const QByteArray &xDisplayName, const QString &displayID);

private:
    [[nodiscard]] std::optional<QString> watch();
    void watchPointer();
    void readEvents();
    void checkMonitor();
    void scheduleFrame();
    void takeFrame();
    [[nodiscard]] bool pointerMovedOnMonitor();
    [[nodiscard]] std::optional<bool> pointerNearMonitor() const;
    void fail(const QString &description);
    [[nodiscard]] QString lostConnection() const;

    std::function<void(QByteArray)> m_deliverFrame;
    std::function<void(QString)> m_deliverError;
    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11ScreenDamage> m_screenDamage;
    std::unique_ptr<X11ScreenGrabber> m_grabber;
    std::unique_ptr<FrameEncoder> m_encoder;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_frameTimer{this}; // a child, so it moves to the capture thread with the stream
    FramePacer m_pacer;
    QString m_displayID;
    QRect m_frame;
    std::uint8_t m_damageEvent = 0;
    std::uint8_t m_randrEvent = 0;
    std::uint8_t m_inputOpcode = 0; // XInput 2, when the server has it
    bool m_damaged = false;
    bool m_firstFrame = true;
    bool m_pointerMoved = false;
    bool m_pointerNear = false;
    bool m_failed = false;
};

} // namespace tarnwick
