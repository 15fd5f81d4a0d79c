// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterDesktop.h"

#include "Tarnwick/platform/linux/wayland/gnome/MutterLog.h"

#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

MutterDesktop::MutterDesktop(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_displays(m_bus, this)
{
    auto *watch =
        new QDBusServiceWatcher(mutterRemoteDesktopService, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        qCDebug(lcMutter, "GNOME's remote-desktop API went away");
        m_available = false;
        endSharing(mutterCompositorGone);
    });
}

std::optional<QString> MutterDesktop::probe(int timeoutMilliseconds)
{
    m_displays.take(m_bus.call(MutterDisplayConfig::currentStateCall(), QDBus::Block, timeoutMilliseconds));
    if (!m_displays.displays()) {
        return m_displays.displays().failure();
    }
    const QDBusMessage session =
        m_bus.call(QDBusMessage::createMethodCall(mutterRemoteDesktopService, u"/org/gnome/Mutter/RemoteDesktop"_s,
                                                  mutterRemoteDesktopService, u"CreateSession"_s),
                   QDBus::Block, timeoutMilliseconds);
    if (session.type() == QDBusMessage::ErrorMessage || session.arguments().isEmpty()) {
        return session.errorMessage();
    }
    m_bus.send(QDBusMessage::createMethodCall(mutterRemoteDesktopService,
                                              session.arguments().first().value<QDBusObjectPath>().path(),
                                              u"org.gnome.Mutter.RemoteDesktop.Session"_s, u"Stop"_s));
    m_available = true;
    return std::nullopt;
}

std::optional<CaptureDisplay> MutterDesktop::display(const QString &displayID) const
{
    if (!m_displays.displays()) {
        return std::nullopt;
    }
    const QList<CaptureDisplay> &displays = m_displays.displays().value();
    const auto found = std::find_if(displays.begin(), displays.end(),
                                    [&](const CaptureDisplay &display) { return display.displayID == displayID; });
    return found != displays.end() ? std::optional(*found) : std::nullopt;
}

std::unique_ptr<MutterSession> MutterDesktop::openSession(const QString &connector, MutterSession::Callbacks callbacks)
{
    // A session that had started and then ends on GNOME's side takes sharing with it; one that
    // never started is only a failed capture.
    auto started = std::make_shared<bool>(false);
    callbacks.started = [started, inner = std::move(callbacks.started)](quint32 nodeId) {
        *started = true;
        inner(nodeId);
    };
    callbacks.ended = [this, started, inner = std::move(callbacks.ended)](const QString &description) {
        inner(description);
        if (*started) {
            endSharing(description);
        }
    };
    auto session = std::make_unique<MutterSession>(m_bus, connector, std::move(callbacks));
    m_session = session.get();
    m_sharingEnded = false;
    return session;
}

MutterSession *MutterDesktop::currentSession() const
{
    return m_session && !m_session->hasEnded() ? m_session.data() : nullptr;
}

void MutterDesktop::streamEnded(const QString &description)
{
    if (currentSession() != nullptr) {
        endSharing(description);
    }
}

// Queued: the receiver may let the session go, which is not to happen inside its own callback.
void MutterDesktop::watchSharing(QObject &receiver, std::function<void(const QString &description)> ended) const
{
    connect(this, &MutterDesktop::sharingEnded, &receiver, std::move(ended), Qt::QueuedConnection);
}

// The compositor's going, the session's close and the stream's end come together, in any order:
// the first says why.
void MutterDesktop::endSharing(const QString &description)
{
    if (std::exchange(m_sharingEnded, true)) {
        return;
    }
    qCDebug(lcMutter, "Sharing can't go on: %s", qUtf8Printable(description));
    Q_EMIT sharingEnded(description);
}

} // namespace tarnwick
