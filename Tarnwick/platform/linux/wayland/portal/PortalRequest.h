// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace tarnwick {

// The portal's object, its service name and the interfaces Tarnwick uses on it.
namespace portal {
inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
inline const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
inline const QString session = QStringLiteral("org.freedesktop.portal.Session");
inline const QString request = QStringLiteral("org.freedesktop.portal.Request");

// A call of the portal's object; its arguments are the caller's to append.
[[nodiscard]] QDBusMessage call(const QString &interface, const QString &method);

// An a{sv} as QtDBus hands it over, in whichever of its two forms.
[[nodiscard]] QVariantMap toMap(const QVariant &value);
} // namespace portal

// One portal call that answers through a Request object: the answer's Response signal is
// subscribed to before the call goes out, under a handle token of the call's own, so an answer
// that comes at once is not missed. The answer comes once, from the main loop; destroying the
// request first drops it. Main thread only.
class PortalRequest final : public QObject {
public:
    // The results on success; otherwise a sentence for the person.
    using Answered = std::function<void(const Result<QVariantMap, QString> &answer)>;

    // `call`'s last argument is its options, which the handle token is added to.
    PortalRequest(QDBusConnection bus, QDBusMessage call, Answered answered);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest &) = delete;
    PortalRequest &operator=(const PortalRequest &) = delete;

    // A token no other call of this run has used, for handles and sessions.
    [[nodiscard]] static QString newToken();

private:
    void listen(const QString &requestPath);
    void answer(const Result<QVariantMap, QString> &result);

    QDBusConnection m_bus;
    QString m_requestPath;
    std::unique_ptr<DBusSignalSubscription> m_response;
    Answered m_answered;
};

} // namespace tarnwick
