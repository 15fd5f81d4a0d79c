// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/DBusSignalSubscription.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// What the person allowed: one screen's stream, and whether input goes with it.
struct PortalGrant {
    quint32 nodeId = 0;
    // The screen in the desktop's logical coordinates; at 0,0 where the portal does not say.
    QRect frame;
    bool input = false;
    // Starts the next session without asking, where the portal remembers grants.
    std::optional<QString> restoreToken;
};

// One portal session: a remote-desktop session with its screen-cast source linked, or a
// screen-cast session alone where the portal has no remote desktop. Starting it may show the
// desktop's dialog; once started it streams one screen, takes input if granted, and lasts until
// it is destroyed or the desktop closes it. Main thread only.
class PortalSession final : public QObject {
public:
    struct Options {
        bool remoteDesktop = true;
        // Ask the portal to remember the grant, and so hand back a token.
        bool persist = false;
        std::optional<QString> restoreToken;
        // The portal's cursor mode for a cursor drawn into the frames; 0 when it has none.
        quint32 embeddedCursor = 0;
        // The input devices to ask for, as the portal's device type bits.
        quint32 devices = 0;
    };
    struct Callbacks {
        // Once: the grant, or why there is none.
        std::function<void(const Result<PortalGrant, QString> &grant)> started;
        // Once, after a grant: the desktop closed the session.
        std::function<void(const QString &description)> ended;
    };

    PortalSession(QDBusConnection bus, Options options, Callbacks callbacks);
    // Closes the session on the desktop.
    ~PortalSession() override;
    PortalSession(const PortalSession &) = delete;
    PortalSession &operator=(const PortalSession &) = delete;

    void start();
    // The desktop may be showing its dialog: from the start until the grant or its refusal.
    [[nodiscard]] bool isAsking() const { return m_asking; }
    [[nodiscard]] const std::optional<PortalGrant> &grant() const { return m_grant; }

    // A connection to the PipeWire daemon that carries the stream, as a file descriptor the
    // caller then owns; or why there is none.
    void openPipeWireRemote(QObject &context, std::function<void(const Result<int, QString> &remote)> opened);

    // Input, only after a grant that includes it. Positions are in the stream's coordinates,
    // buttons and keys evdev codes.
    void movePointer(QPointF position);
    void pressButton(int button, bool pressed);
    void scroll(bool horizontal, qint32 steps);
    void pressKey(int keycode, bool pressed);

private:
    void selectDevices();
    void selectSources();
    void startSession();
    void useStreams(const QVariantMap &results);
    void fail(const QString &description);
    void notify(const QString &method, const QList<QVariant> &arguments);
    void notifyNext();

    QDBusConnection m_bus;
    Options m_options;
    Callbacks m_callbacks;
    QString m_sessionPath;
    std::unique_ptr<PortalRequest> m_request;
    std::unique_ptr<DBusSignalSubscription> m_closed;
    std::optional<PortalGrant> m_grant;
    bool m_asking = false;
    QList<QDBusMessage> m_waitingNotifications;
    // An input call is out, not yet answered.
    bool m_notifying = false;
};

} // namespace tarnwick
