// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/wayland/gnome/MutterDisplayConfig.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterSession.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// GNOME's compositor as capture and input share it: its monitors, and the one session a phone
// watches, through which input goes. Main thread only.
class MutterDesktop final : public QObject {
    Q_OBJECT

public:
    explicit MutterDesktop(QDBusConnection bus, QObject *parent = nullptr);

    // Whether the remote-desktop and screen-cast API can be used: GNOME describes its monitors,
    // which are then known, and a session can be created, which is stopped again. No text when
    // the API works. It waits for the answers, up to timeoutMilliseconds each, so it runs only
    // at start, before the event loop does.
    [[nodiscard]] std::optional<QString> probe(int timeoutMilliseconds = 3000);

    [[nodiscard]] MutterDisplayConfig &displayConfig() { return m_displays; }
    // The monitor now named displayID; none when it is gone.
    [[nodiscard]] std::optional<CaptureDisplay> display(const QString &displayID) const;

    // The API answered the probe and its service is still there.
    [[nodiscard]] bool isAvailable() const { return m_available; }

    // A session for one monitor, which input then goes through until it is destroyed.
    [[nodiscard]] std::unique_ptr<MutterSession> openSession(const QString &connector,
                                                             MutterSession::Callbacks callbacks);
    // The newest session, while it exists and has not ended; null otherwise.
    [[nodiscard]] MutterSession *currentSession() const;

    // The current session's screen stream ended, and with it what the session shares.
    void streamEnded(const QString &description);

    // Tells `ended`, from the main loop, that sharing can no longer go on: the compositor went
    // away, or the session that had started ended without being stopped.
    void watchSharing(QObject &receiver, std::function<void(const QString &description)> ended) const;

Q_SIGNALS:
    // Once for each session that ends so, and when the compositor goes, with the sentence that
    // says why.
    void sharingEnded(const QString &description);

private:
    void endSharing(const QString &description);

    QDBusConnection m_bus;
    MutterDisplayConfig m_displays;
    QPointer<MutterSession> m_session;
    bool m_available = false;
    bool m_sharingEnded = false; // told since the newest session opened
};

} // namespace tarnwick
