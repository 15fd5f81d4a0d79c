// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalSession.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalLog.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <linux/input-event-codes.h>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// The portal's source type bit for whole monitors.
constexpr quint32 monitorSource = 1;
// Pointer button states and scroll axes as the portal numbers them.
constexpr quint32 released = 0;
constexpr quint32 pressed = 1;
constexpr quint32 verticalAxis = 0;
constexpr quint32 horizontalAxis = 1;
// Remembered until the person revokes it.
constexpr quint32 persistUntilRevoked = 2;

// Input waiting for the portal: far more than a phone sends while one call is answered.
constexpr qsizetype mostWaitingNotifications = 512;

const QString sessionClosed = u"The desktop ended screen sharing."_s;

QDBusMessage sessionCall(const QString &interface, const QString &method, const QString &sessionPath,
                         const QList<QVariant> &arguments)
{
    QDBusMessage call = portal::call(interface, method);
    call.setArguments(QList<QVariant>{QVariant::fromValue(QDBusObjectPath(sessionPath))} + arguments);
    return call;
}

// The first stream of Start's results: its node, and where the screen is.
std::optional<PortalGrant> firstStream(const QVariantMap &results)
{
    const QVariant streams = results.value(u"streams"_s);
    if (!streams.canConvert<QDBusArgument>())
        return std::nullopt;
    const auto argument = streams.value<QDBusArgument>();
    std::optional<PortalGrant> grant;
    argument.beginArray();
    while (!argument.atEnd()) {
        quint32 nodeId = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> nodeId >> properties;
        argument.endStructure();
        if (grant)
            continue;
        const auto pair = [&](const QString &key) {
            int first = 0;
            int second = 0;
            if (const QVariant value = properties.value(key); value.canConvert<QDBusArgument>()) {
                const auto structure = value.value<QDBusArgument>();
                structure.beginStructure();
                structure >> first >> second;
                structure.endStructure();
            }
            return QPoint(first, second);
        };
        const QPoint position = pair(u"position"_s);
        const QPoint size = pair(u"size"_s);
        grant = PortalGrant{.nodeId = nodeId, .frame = QRect(position, QSize(size.x(), size.y()))};
    }
    argument.endArray();
    return grant;
}

} // namespace

PortalSession::PortalSession(QDBusConnection bus, Options options, Callbacks callbacks)
    : m_bus(std::move(bus)), m_options(std::move(options)), m_callbacks(std::move(callbacks))
{
}

PortalSession::~PortalSession()
{
    m_request.reset();
    if (m_sessionPath.isEmpty())
        return;
    qCDebug(lcPortal, "The session is closed");
    // Nobody waits for the answer.
    m_bus.send(QDBusMessage::createMethodCall(portal::service, m_sessionPath, portal::session, u"Close"_s));
}

void PortalSession::start()
{
    m_asking = true;
    const QString &interface = m_options.remoteDesktop ? portal::remoteDesktop : portal::screenCast;
    QDBusMessage call = portal::call(interface, u"CreateSession"_s);
    call.setArguments({QVariantMap{{u"session_handle_token"_s, PortalRequest::newToken()}}});
    m_request = std::make_unique<PortalRequest>(m_bus, call, [this](const Result<QVariantMap, QString> &answer) {
        if (!answer) {
            fail(answer.failure());
            return;
        }
        m_sessionPath = answer.value().value(u"session_handle"_s).toString();
        if (m_sessionPath.isEmpty()) {
            fail(u"The desktop made no screen sharing session."_s);
            return;
        }
        m_closed = std::make_unique<DBusSignalSubscription>(
            m_bus, DBusSignalSubscription::Source{portal::service, m_sessionPath, portal::session, u"Closed"_s},
            [this](const QDBusMessage &) {
                qCDebug(lcPortal, "The desktop closed the session");
                m_closed.reset();
                m_sessionPath.clear();
                fail(sessionClosed);
            });
        if (m_options.remoteDesktop)
            selectDevices();
        else
            selectSources();
    });
}

void PortalSession::selectDevices()
{
    QVariantMap options{{u"types"_s, m_options.devices}};
    if (m_options.persist)
        options.insert(u"persist_mode"_s, persistUntilRevoked);
    if (m_options.restoreToken)
        options.insert(u"restore_token"_s, *m_options.restoreToken);
    m_request = std::make_unique<PortalRequest>(
        m_bus, sessionCall(portal::remoteDesktop, u"SelectDevices"_s, m_sessionPath, {options}),
        [this](const Result<QVariantMap, QString> &answer) {
            if (!answer) {
                fail(answer.failure());
                return;
            }
            selectSources();
        });
}

void PortalSession::selectSources()
{
    QVariantMap options{{u"types"_s, monitorSource}, {u"multiple"_s, false}};
    if (m_options.embeddedCursor != 0)
        options.insert(u"cursor_mode"_s, m_options.embeddedCursor);
    // A remote-desktop session is remembered through its devices, a screen cast through its sources.
    if (!m_options.remoteDesktop) {
        if (m_options.persist)
            options.insert(u"persist_mode"_s, persistUntilRevoked);
        if (m_options.restoreToken)
            options.insert(u"restore_token"_s, *m_options.restoreToken);
    }
    m_request = std::make_unique<PortalRequest>(
        m_bus, sessionCall(portal::screenCast, u"SelectSources"_s, m_sessionPath, {options}),
        [this](const Result<QVariantMap, QString> &answer) {
            if (!answer) {
                fail(answer.failure());
                return;
            }
            startSession();
        });
}

void PortalSession::startSession()
{
    const QString &interface = m_options.remoteDesktop ? portal::remoteDesktop : portal::screenCast;
    m_request = std::make_unique<PortalRequest>(
        m_bus, sessionCall(interface, u"Start"_s, m_sessionPath, {QString(), QVariantMap()}),
        [this](const Result<QVariantMap, QString> &answer) {
            if (!answer) {
                fail(answer.failure());
                return;
            }
            useStreams(answer.value());
        });
}

void PortalSession::useStreams(const QVariantMap &results)
{
    m_asking = false;
    std::optional<PortalGrant> grant = firstStream(results);
    if (!grant) {
        fail(u"The desktop shares no screen."_s);
        return;
    }
    if (grant->frame.isEmpty()) {
        fail(u"The desktop didn’t say how large the shared screen is."_s);
        return;
    }
    // Both kinds of input, or the phone could not use it.
    grant->input =
        m_options.remoteDesktop && (results.value(u"devices"_s).toUInt() & m_options.devices) == m_options.devices;
    if (const QString token = results.value(u"restore_token"_s).toString(); !token.isEmpty())
        grant->restoreToken = token;
    qCDebug(lcPortal, "Granted: node %u, %dx%d at %d,%d, input %s, %s", grant->nodeId, grant->frame.width(),
            grant->frame.height(), grant->frame.x(), grant->frame.y(), grant->input ? "yes" : "no",
            grant->restoreToken ? "remembered" : "not remembered");
    m_grant = grant;
    if (grant->input) {
        // GNOME sets the session's virtual devices up on their first events, which it then drops:
        // a motion that moves nothing, and a tap of Shift, which types nothing.
        notify(u"NotifyPointerMotion"_s, {0.0, 0.0});
        pressKey(KEY_LEFTSHIFT, true);
        pressKey(KEY_LEFTSHIFT, false);
    }
    if (const auto started = m_callbacks.started)
        started(*grant);
}

void PortalSession::fail(const QString &description)
{
    m_asking = false;
    m_request.reset();
    if (m_grant) {
        m_grant.reset();
        // Input for a session that is over goes nowhere.
        m_waitingNotifications.clear();
        if (const auto ended = std::exchange(m_callbacks.ended, nullptr))
            ended(description);
        return;
    }
    if (const auto started = std::exchange(m_callbacks.started, nullptr))
        started(description);
}

void PortalSession::openPipeWireRemote(QObject &context, std::function<void(const Result<int, QString> &)> opened)
{
    if (!m_grant) {
        QMetaObject::invokeMethod(
            &context, [opened = std::move(opened)] { opened(sessionClosed); }, Qt::QueuedConnection);
        return;
    }
    callAsync(m_bus, sessionCall(portal::screenCast, u"OpenPipeWireRemote"_s, m_sessionPath, {QVariantMap()}), context,
              [opened = std::move(opened)](const QDBusMessage &reply) {
                  if (reply.type() == QDBusMessage::ErrorMessage) {
                      opened(u"The desktop gave no access to the screen’s stream: "_s + reply.errorMessage());
                      return;
                  }
                  const auto descriptor = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
                  // Ours from here: the message closes its own copy.
                  const int fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
                  if (fd < 0) {
                      opened(u"The desktop gave no access to the screen’s stream."_s);
                      return;
                  }
                  opened(fd);
              });
}

void PortalSession::movePointer(QPointF position)
{
    if (m_grant)
        notify(u"NotifyPointerMotionAbsolute"_s, {m_grant->nodeId, position.x(), position.y()});
}

void PortalSession::pressButton(int button, bool isPressed)
{
    notify(u"NotifyPointerButton"_s, {button, isPressed ? pressed : released});
}

void PortalSession::scroll(bool horizontal, qint32 steps)
{
    notify(u"NotifyPointerAxisDiscrete"_s, {horizontal ? horizontalAxis : verticalAxis, steps});
}

void PortalSession::pressKey(int keycode, bool isPressed)
{
    notify(u"NotifyKeyboardKeycode"_s, {keycode, isPressed ? pressed : released});
}

void PortalSession::notify(const QString &method, const QList<QVariant> &arguments)
{
    if (!m_grant || !m_grant->input)
        return;
    if (m_waitingNotifications.size() >= mostWaitingNotifications) {
        qCDebug(lcPortal, "The portal is behind with input: %s is dropped", qUtf8Printable(method));
        return;
    }
    m_waitingNotifications.append(
        sessionCall(portal::remoteDesktop, method, m_sessionPath, QList<QVariant>{QVariantMap()} + arguments));
    if (!m_notifying)
        notifyNext();
}

// One at a time: the portal may handle calls that are in flight together in any order, and a
// click must not come before the move to where it is.
void PortalSession::notifyNext()
{
    m_notifying = !m_waitingNotifications.isEmpty();
    if (!m_notifying)
        return;
    const QDBusMessage call = m_waitingNotifications.takeFirst();
    // A refused event is only worth a line in the log.
    callAsync(m_bus, call, *this, [this, method = call.member()](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCDebug(lcPortal, "%s was refused: %s", qUtf8Printable(method), qUtf8Printable(reply.errorMessage()));
        notifyNext();
    });
}

} // namespace tarnwick
