// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// GNOME's remote-desktop API on the session bus: while its name has an owner, the compositor runs.
inline const QString mutterRemoteDesktopService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
// What a session and sharing end with when that name loses its owner.
inline const QString mutterCompositorGone = QStringLiteral("GNOME’s compositor went away.");

// One remote-desktop session of GNOME's compositor with a linked screen cast of one monitor, the
// pointer drawn in: the screen comes as a PipeWire node of the session's default daemon, input
// goes through the session. GNOME shows that the screen is shared for as long as it lasts. Every
// call is sent without waiting. Main thread only.
class MutterSession final : public QObject {
public:
    struct Callbacks {
        // Once, when the monitor's stream is there.
        std::function<void(quint32 nodeId)> started;
        // Once, when the session could not start or ended without being stopped; a sentence.
        std::function<void(const QString &description)> ended;
    };

    MutterSession(QDBusConnection bus, QString connector, Callbacks callbacks, QObject *parent = nullptr);
    // Stops the session, unless GNOME closed it.
    ~MutterSession() override;
    MutterSession(const MutterSession &) = delete;
    MutterSession &operator=(const MutterSession &) = delete;

    void start();
    [[nodiscard]] bool hasEnded() const { return m_ended; }
    [[nodiscard]] const QString &connector() const { return m_connector; }

    // Input, in the monitor's own logical coordinates. What comes while the session starts is
    // sent once its devices work (a phone may tap before its first frame), what comes after its
    // end is dropped.
    void movePointer(QPointF position);
    void pressButton(int evdevButton, bool pressed);
    // Positive steps scroll down or right, as the kernel's wheels do.
    void scroll(bool horizontal, qint32 steps);
    void pressKey(int evdevCode, bool pressed);

private:
    void createScreenCast(const QString &sessionID);
    void recordMonitor(const QString &screenCastPath);
    void startSession();
    struct Input {
        QString method;
        QList<QVariant> arguments;
        bool onStream = false; // the stream's path goes first
    };
    void notify(const Input &input);
    void send(const Input &input);
    void end(const QString &description);

    QDBusConnection m_bus;
    QString m_connector;
    Callbacks m_callbacks;
    QString m_sessionPath;
    QString m_streamPath;
    std::unique_ptr<DBusSignalSubscription> m_closed;
    std::unique_ptr<DBusSignalSubscription> m_streamAdded;
    QDBusServiceWatcher m_compositorWatch;
    QList<Input> m_waitingInput;
    QTimer m_inputSettling;
    bool m_started = false;
    bool m_inputWorks = false;
    bool m_ended = false;
};

} // namespace tarnwick
