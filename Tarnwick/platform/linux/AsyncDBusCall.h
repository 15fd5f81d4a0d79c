// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace tarnwick {

// The answer to a call: a reply, or an error whose name says what went wrong.
using DBusAnswerHandler = std::function<void(const QDBusMessage &answer)>;

// Sends `call` without waiting for it. The answer comes to `answered` from the main loop, never
// from inside this call, and never once `context` is gone; a call without an answer within the
// timeout ends with QtDBus's NoReply error. -1 is QtDBus's own timeout of 25 s.
void callAsync(const QDBusConnection &bus, const QDBusMessage &call, QObject &context, DBusAnswerHandler answered,
               int timeoutMilliseconds = -1);

} // namespace tarnwick
