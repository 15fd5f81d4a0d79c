// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AsyncDBusCall.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>

namespace tarnwick {

void callAsync(const QDBusConnection &bus, const QDBusMessage &call, QObject &context, DBusAnswerHandler answered,
               int timeoutMilliseconds)
{
    if (!bus.isConnected()) {
        // QtDBus would never answer a call on no bus at all.
        QMetaObject::invokeMethod(
            &context,
            [answered = std::move(answered), error = bus.lastError()] {
                answered(QDBusMessage::createError(QDBusError::Disconnected, error.message()));
            },
            Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMilliseconds), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         // Last: the handler may end the context, and with it this connection.
                         answered(finished->reply());
                     });
}

} // namespace tarnwick
