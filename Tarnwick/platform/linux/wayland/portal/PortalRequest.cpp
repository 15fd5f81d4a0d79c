// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/portal/PortalRequest.h"

#include "Tarnwick/platform/linux/AsyncDBusCall.h"
#include "Tarnwick/platform/linux/wayland/portal/PortalLog.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// The Response codes the portal documents.
enum ResponseCode : quint32 { success = 0, cancelled = 1 };

const QString refused = u"Screen sharing wasn’t allowed."_s;
const QString notStarted = u"The desktop couldn’t start screen sharing."_s;

} // namespace

QDBusMessage portal::call(const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(portal::service, portal::path, interface, method);
}

QVariantMap portal::toMap(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QString PortalRequest::newToken()
{
    static quint64 counter = 0;
    return u"tarnwick%1"_s.arg(++counter);
}

PortalRequest::PortalRequest(QDBusConnection bus, QDBusMessage call, Answered answered)
    : m_bus(std::move(bus)), m_answered(std::move(answered))
{
    const QString token = newToken();
    QList<QVariant> arguments = call.arguments();
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : portal::toMap(arguments.takeLast());
    options.insert(u"handle_token"_s, token);
    arguments.append(options);
    call.setArguments(arguments);

    // The path the portal makes the request at: the caller's unique name without its colon,
    // dots as underscores, then the token.
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_');
    listen(u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(sender, token));

    qCDebug(lcPortal, "%s.%s asked", qUtf8Printable(call.interface()), qUtf8Printable(call.member()));
    const QString method = call.member();
    callAsync(m_bus, call, *this, [this, method](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            qCWarning(lcPortal, "%s failed: %s", qUtf8Printable(method), qUtf8Printable(reply.errorMessage()));
            answer(notStarted + u' ' + reply.errorMessage());
            return;
        }
        // Older portals made the request elsewhere; their answer can only be heard from now on.
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != m_requestPath)
            listen(handle);
    });
}

PortalRequest::~PortalRequest() = default;

void PortalRequest::listen(const QString &requestPath)
{
    m_requestPath = requestPath;
    m_response = std::make_unique<DBusSignalSubscription>(
        m_bus, DBusSignalSubscription::Source{portal::service, requestPath, portal::request, u"Response"_s},
        [this](const QDBusMessage &signal) {
            const QList<QVariant> arguments = signal.arguments();
            const quint32 code = arguments.value(0).toUInt();
            qCDebug(lcPortal, "Answered with %u", code);
            if (code == success)
                answer(portal::toMap(arguments.value(1)));
            else
                answer(code == cancelled ? refused : notStarted);
        });
}

void PortalRequest::answer(const Result<QVariantMap, QString> &result)
{
    m_response.reset();
    // Once: the handler may destroy this request.
    if (Answered answered = std::exchange(m_answered, nullptr))
        answered(result);
}

} // namespace tarnwick
