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
public:
    explicit MutterDesktop(QDBusConnection bus, QObject *parent = nullptr);

    // Whether the remote-desktop and screen-cast API can be used: GNOME offers it, and a session
    // can be created, which is then stopped again. The monitors are known once done is called,
    // with no text when the API works.
    void probe(std::function<void(std::optional<QString> failure)> done);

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

private:
    QDBusConnection m_bus;
    MutterDisplayConfig m_displays;
    QPointer<MutterSession> m_session;
    bool m_available = false;
};

} // namespace tarnwick
