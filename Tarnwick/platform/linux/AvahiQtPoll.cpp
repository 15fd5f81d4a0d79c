// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/AvahiQtPoll.h"

#include <avahi-common/timeval.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>

// Avahi declares these types and leaves their definition to the main loop.
struct AvahiWatch {
    AvahiWatchCallback callback;
    void *userdata;
    QSocketNotifier *readable;
    QSocketNotifier *writable;
    // The events of the dispatch in progress, for watch_get_events.
    AvahiWatchEvent happened;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback;
    void *userdata;
    QTimer *timer;
};

namespace tarnwick {

namespace {

// Avahi may free a watch or timeout from its own callback, so its notifier or timer is switched
// off at once and deleted only once the event that called it is over.
void retire(QSocketNotifier *notifier)
{
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
}

void dispatch(AvahiWatch *watch, int fd, AvahiWatchEvent event)
{
    watch->happened = event;
    // The callback may free the watch: nothing of it is touched afterwards.
    watch->callback(watch, fd, event, watch->userdata);
}

void schedule(QTimer *timer, const struct timeval *when)
{
    if (when == nullptr) {
        timer->stop();
        return;
    }
    // avahi_age is how long ago the moment was; a moment in the past fires at once.
    const AvahiUsec remaining = -avahi_age(when);
    timer->start(static_cast<int>(std::clamp<AvahiUsec>((remaining + 999) / 1000, 0, INT_MAX)));
}

} // namespace

AvahiQtPoll::AvahiQtPoll()
{
    m_api.userdata = this;
    m_api.watch_new = watchNew;
    m_api.watch_update = watchUpdate;
    m_api.watch_get_events = watchGetEvents;
    m_api.watch_free = watchFree;
    m_api.timeout_new = timeoutNew;
    m_api.timeout_update = timeoutUpdate;
    m_api.timeout_free = timeoutFree;
}

AvahiWatch *AvahiQtPoll::watchNew(const AvahiPoll *api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                                  void *userdata)
{
    auto *owner = &static_cast<AvahiQtPoll *>(api->userdata)->m_owner;
    auto *watch = new AvahiWatch{callback, userdata, new QSocketNotifier(fd, QSocketNotifier::Read, owner),
                                 new QSocketNotifier(fd, QSocketNotifier::Write, owner), AvahiWatchEvent(0)};
    // The event loop reports hang-up and error as readable; reading then tells Avahi what happened.
    QObject::connect(watch->readable, &QSocketNotifier::activated, watch->readable,
                     [watch, fd] { dispatch(watch, fd, AVAHI_WATCH_IN); });
    QObject::connect(watch->writable, &QSocketNotifier::activated, watch->writable,
                     [watch, fd] { dispatch(watch, fd, AVAHI_WATCH_OUT); });
    watchUpdate(watch, events);
    return watch;
}

void AvahiQtPoll::watchUpdate(AvahiWatch *watch, AvahiWatchEvent events)
{
    watch->readable->setEnabled((events & (AVAHI_WATCH_IN | AVAHI_WATCH_HUP | AVAHI_WATCH_ERR)) != 0);
    watch->writable->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatchEvent AvahiQtPoll::watchGetEvents(AvahiWatch *watch)
{
    return watch->happened;
}

void AvahiQtPoll::watchFree(AvahiWatch *watch)
{
    retire(watch->readable);
    retire(watch->writable);
    delete watch;
}

AvahiTimeout *AvahiQtPoll::timeoutNew(const AvahiPoll *api, const struct timeval *when, AvahiTimeoutCallback callback,
                                      void *userdata)
{
    auto *timer = new QTimer(&static_cast<AvahiQtPoll *>(api->userdata)->m_owner);
    timer->setSingleShot(true);
    auto *timeout = new AvahiTimeout{callback, userdata, timer};
    // The callback may free the timeout: nothing of it is touched afterwards.
    QObject::connect(timer, &QTimer::timeout, timer, [timeout] { timeout->callback(timeout, timeout->userdata); });
    schedule(timer, when);
    return timeout;
}

void AvahiQtPoll::timeoutUpdate(AvahiTimeout *timeout, const struct timeval *when)
{
    schedule(timeout->timer, when);
}

void AvahiQtPoll::timeoutFree(AvahiTimeout *timeout)
{
    timeout->timer->stop();
    timeout->timer->disconnect();
    timeout->timer->deleteLater();
    delete timeout;
}

} // namespace tarnwick
