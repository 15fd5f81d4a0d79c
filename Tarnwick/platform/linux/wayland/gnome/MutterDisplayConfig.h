// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ScreenCaptureService.h"
#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/DBusSignalSubscription.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tarnwick {

// GNOME's monitors as its display configuration reports them, kept current from its change
// signal without ever waiting for an answer. Each logical monitor is a display, named by the
// connector of its first monitor, its frame in logical coordinates (what pointer motion uses);
// the primary one comes first. Main thread only.
class MutterDisplayConfig final : public QObject {
    Q_OBJECT

public:
    explicit MutterDisplayConfig(QDBusConnection bus, QObject *parent = nullptr);

    // Asks again; changed follows the answer.
    void refresh();
    // Takes the answer to GetCurrentState, however it was asked.
    void take(const QDBusMessage &answer);

    // The monitors at the last answer; a sentence when there was none yet or it was an error.
    [[nodiscard]] const Result<QList<CaptureDisplay>, QString> &displays() const { return m_displays; }

    [[nodiscard]] static QDBusMessage currentStateCall();
    // The displays in a reply to GetCurrentState.
    [[nodiscard]] static Result<QList<CaptureDisplay>, QString> parseCurrentState(const QDBusMessage &reply);

Q_SIGNALS:
    // After each answer, even one that changed nothing.
    void changed();

private:
    QDBusConnection m_bus;
    DBusSignalSubscription m_monitorsChanged;
    Result<QList<CaptureDisplay>, QString> m_displays;
    quint64 m_asked = 0; // so that only the newest answer counts
};

} // namespace tarnwick
