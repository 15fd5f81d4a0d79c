// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace tarnwick {

// The two permissions the host needs, read from the desktop now and then every second, since the
// desktop tells nobody when a person grants or withdraws one.
class PermissionMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds checkInterval{1000};

    explicit PermissionMonitor(EventServices &events, QObject *parent = nullptr);

    [[nodiscard]] bool screenPermission() const { return m_screenPermission; }
    [[nodiscard]] bool inputPermission() const { return m_inputPermission; }

    // Reads both again. Each read notifies, also of an unchanged value, so that views redraw.
    void refresh();
    // The application is quitting: no more reads.
    void stop();

Q_SIGNALS:
    void screenPermissionChanged();
    void inputPermissionChanged();
    // After both reads; `inputChanged` when event posting was granted or withdrawn by this read.
    void refreshed(bool inputChanged);

private:
    EventServices &m_events;
    bool m_screenPermission;
    bool m_inputPermission;
    QTimer m_timer;
};

} // namespace tarnwick
