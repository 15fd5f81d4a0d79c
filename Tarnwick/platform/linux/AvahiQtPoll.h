// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <avahi-common/watch.h>

#include <QObject>

namespace tarnwick {

// Avahi's main-loop interface on the Qt event loop of the thread that makes it. Every Avahi
// callback then runs on that thread between events, so Avahi's objects need no lock. Must outlive
// every Avahi client made with it.
class AvahiQtPoll final {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;
    ~AvahiQtPoll() = default;

    [[nodiscard]] const AvahiPoll *api() const { return &m_api; }

private:
    static AvahiWatch *watchNew(const AvahiPoll *api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                                void *userdata);
    static void watchUpdate(AvahiWatch *watch, AvahiWatchEvent events);
    static AvahiWatchEvent watchGetEvents(AvahiWatch *watch);
    static void watchFree(AvahiWatch *watch);
    static AvahiTimeout *timeoutNew(const AvahiPoll *api, const struct timeval *when, AvahiTimeoutCallback callback,
                                    void *userdata);
    static void timeoutUpdate(AvahiTimeout *timeout, const struct timeval *when);
    static void timeoutFree(AvahiTimeout *timeout);

    AvahiPoll m_api{};
    // Parent of the notifiers and timers, so none outlives the poll even when Avahi forgets one.
    QObject m_owner;
};

} // namespace tarnwick
