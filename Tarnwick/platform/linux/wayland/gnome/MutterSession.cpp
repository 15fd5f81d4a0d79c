// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/gnome/MutterSession.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/wayland/gnome/MutterLog.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <linux/input-event-codes.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString remoteDesktopSession = u"org.gnome.Mutter.RemoteDesktop.Session"_s;
const QString screenCastService = u"org.gnome.Mutter.ScreenCast"_s;

// The pointer drawn into the frames, as the phone shows no pointer of its own.
constexpr uint cursorEmbedded = 1;

// Input kept while a session starts: far more than a phone sends in that second or so.
constexpr qsizetype mostWaitingInput = 512;

// GNOME sets the session's virtual devices up on their first events and drops what they send
// until it is done: about this long.
constexpr std::chrono::milliseconds inputSettlingTime{500};

QString refused(const QDBusMessage &answer)
{
    return u"GNOME refused to share the screen: %1"_s.arg(answer.errorMessage());
}

} // namespace

MutterSession::MutterSession(QDBusConnection bus, QString connector, Callbacks callbacks, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_connector(std::move(connector)), m_callbacks(std::move(callbacks)),
      m_compositorWatch(mutterRemoteDesktopService, m_bus, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_compositorWatch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { end(mutterCompositorGone); });
    m_inputSettling.setSingleShot(true);
    m_inputSettling.setInterval(inputSettlingTime);
    connect(&m_inputSettling, &QTimer::timeout, this, [this] {
        m_inputWorks = true;
        for (const Input &input : std::exchange(m_waitingInput, {})) {
            send(input);
        }
    });
}

MutterSession::~MutterSession()
{
    // Also after a failure half-way: what was created must not stay behind.
    if (!m_sessionPath.isEmpty()) {
        qCDebug(lcMutter, "Stopping the session %s", qUtf8Printable(m_sessionPath));
        m_bus.send(
            QDBusMessage::createMethodCall(mutterRemoteDesktopService, m_sessionPath, remoteDesktopSession, u"Stop"_s));
    }
}

void MutterSession::start()
{
    callAsync(m_bus,
              QDBusMessage::createMethodCall(mutterRemoteDesktopService, u"/org/gnome/Mutter/RemoteDesktop"_s,
                                             mutterRemoteDesktopService, u"CreateSession"_s),
              *this, [this](const QDBusMessage &answer) {
                  if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
                      end(refused(answer));
                      return;
                  }
                  m_sessionPath = answer.arguments().first().value<QDBusObjectPath>().path();
                  qCDebug(lcMutter, "Remote-desktop session %s", qUtf8Printable(m_sessionPath));
                  m_closed = std::make_unique<DBusSignalSubscription>(
                      m_bus,
                      DBusSignalSubscription::Source{mutterRemoteDesktopService, m_sessionPath, remoteDesktopSession,
                                                     u"Closed"_s},
                      [this](const QDBusMessage &) {
                          m_sessionPath.clear(); // nothing left to stop
                          end(u"GNOME ended the screen sharing session."_s);
                      });
                  QDBusMessage get = QDBusMessage::createMethodCall(mutterRemoteDesktopService, m_sessionPath,
                                                                    u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
                  get << remoteDesktopSession << u"SessionId"_s;
                  callAsync(m_bus, get, *this, [this](const QDBusMessage &id) {
                      if (id.type() == QDBusMessage::ErrorMessage || id.arguments().isEmpty()) {
                          end(refused(id));
                          return;
                      }
                      createScreenCast(id.arguments().first().value<QDBusVariant>().variant().toString());
                  });
              });
}

void MutterSession::createScreenCast(const QString &sessionID)
{
    QDBusMessage create = QDBusMessage::createMethodCall(screenCastService, u"/org/gnome/Mutter/ScreenCast"_s,
                                                         screenCastService, u"CreateSession"_s);
    create << QVariantMap{{u"remote-desktop-session-id"_s, sessionID}};
    callAsync(m_bus, create, *this, [this](const QDBusMessage &answer) {
        if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
            end(refused(answer));
            return;
        }
        recordMonitor(answer.arguments().first().value<QDBusObjectPath>().path());
    });
}

void MutterSession::recordMonitor(const QString &screenCastPath)
{
    QDBusMessage record = QDBusMessage::createMethodCall(screenCastService, screenCastPath,
                                                         u"org.gnome.Mutter.ScreenCast.Session"_s, u"RecordMonitor"_s);
    record << m_connector << QVariantMap{{u"cursor-mode"_s, QVariant::fromValue(cursorEmbedded)}};
    callAsync(m_bus, record, *this, [this](const QDBusMessage &answer) {
        if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) {
            end(refused(answer));
            return;
        }
        m_streamPath = answer.arguments().first().value<QDBusObjectPath>().path();
        // Heard before the start, which is what makes the stream appear.
        m_streamAdded = std::make_unique<DBusSignalSubscription>(
            m_bus,
            DBusSignalSubscription::Source{screenCastService, m_streamPath, u"org.gnome.Mutter.ScreenCast.Stream"_s,
                                           u"PipeWireStreamAdded"_s},
            [this](const QDBusMessage &added) {
                if (m_started || m_ended || added.arguments().isEmpty()) {
                    return;
                }
                m_started = true;
                const quint32 node = added.arguments().first().toUInt();
                qCDebug(lcMutter, "%s streams as PipeWire node %u", qUtf8Printable(m_connector), node);
                // The session's virtual devices are set up by their first events, which GNOME
                // then drops: a motion that moves nothing, and a tap of Shift, which types nothing.
                send({u"NotifyPointerMotionRelative"_s, {0.0, 0.0}});
                send({u"NotifyKeyboardKeycode"_s, {uint(KEY_LEFTSHIFT), true}});
                send({u"NotifyKeyboardKeycode"_s, {uint(KEY_LEFTSHIFT), false}});
                m_inputSettling.start();
                m_callbacks.started(node);
            });
        startSession();
    });
}

void MutterSession::startSession()
{
    callAsync(
        m_bus,
        QDBusMessage::createMethodCall(mutterRemoteDesktopService, m_sessionPath, remoteDesktopSession, u"Start"_s),
        *this, [this](const QDBusMessage &answer) {
            if (answer.type() == QDBusMessage::ErrorMessage) {
                end(refused(answer));
            }
        });
}

void MutterSession::movePointer(QPointF position)
{
    notify({u"NotifyPointerMotionAbsolute"_s, {position.x(), position.y()}, true});
}

void MutterSession::pressButton(int evdevButton, bool pressed)
{
    notify({u"NotifyPointerButton"_s, {evdevButton, pressed}});
}

void MutterSession::scroll(bool horizontal, qint32 steps)
{
    notify({u"NotifyPointerAxisDiscrete"_s, {uint(horizontal ? 1 : 0), steps}});
}

void MutterSession::pressKey(int evdevCode, bool pressed)
{
    notify({u"NotifyKeyboardKeycode"_s, {uint(evdevCode), pressed}});
}

void MutterSession::notify(const Input &input)
{
    if (m_inputWorks) {
        send(input);
    } else if (!m_ended && m_waitingInput.size() < mostWaitingInput) {
        m_waitingInput.append(input);
    }
}

// Input is sent without a reply: events follow each other in order on the one connection, and
// posting has no result to wait for.
void MutterSession::send(const Input &input)
{
    if (m_ended) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(mutterRemoteDesktopService, m_sessionPath, remoteDesktopSession, input.method);
    call.setArguments(input.onStream ? QList<QVariant>{m_streamPath} + input.arguments : input.arguments);
    m_bus.send(call);
}

void MutterSession::end(const QString &description)
{
    if (std::exchange(m_ended, true)) {
        return;
    }
    qCDebug(lcMutter, "The session ends: %s", qUtf8Printable(description));
    m_callbacks.ended(description);
}

} // namespace tarnwick
