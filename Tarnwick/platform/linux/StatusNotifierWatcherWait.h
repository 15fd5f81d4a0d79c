// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tarnwick {

// At login the panel that hosts tray icons may come up after Tarnwick, and Qt decides once, at
// the first tray icon, whether there is a tray. This waits, without blocking, until a tray's
// StatusNotifier watcher is on the session bus or the time is up, then calls `done` once.
class StatusNotifierWatcherWait final : public QObject {
    Q_OBJECT

public:
    StatusNotifierWatcherWait(std::chrono::milliseconds limit, std::function<void()> done, QObject *parent = nullptr);

private:
    // `why` goes to the log.
    void finish(const char *why);

    std::function<void()> m_done;
    QTimer m_limit;
};

} // namespace tarnwick
