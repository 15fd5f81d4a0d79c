// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/UiLog.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

// Whether Tarnwick has a tray icon on this desktop. Until that is known it is assumed; without
// one, the window is the only way in and out, and says so.
class TrayAvailability : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool available() const { return m_available; }
    void setAvailable(bool available)
    {
        if (available == m_available)
            return;
        qCDebug(lcUi, "%s", available ? "A tray is there" : "No tray: the window is the way in and out");
        m_available = available;
        Q_EMIT availableChanged();
    }

Q_SIGNALS:
    void availableChanged();

private:
    bool m_available = true;
};

} // namespace tarnwick
