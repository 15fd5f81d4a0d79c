// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/platform/linux/wayland/wlroots/XkbKeyboard.h"

#include <QString>

#include <memory>

namespace tarnwick {

class WaylandConnection;

struct PersonsKeyboard {
    std::unique_ptr<XkbKeyboard> keyboard; // null when no layout compiled at all
    QString source;                        // where the layout came from, for the log
};

// The person's keyboard layout: the one the compositor hands its clients for the seat's keyboard,
// which it compiled from its own configuration, else the session's XKB defaults. Waits for the
// compositor a bounded time, so only before the event loop runs.
[[nodiscard]] PersonsKeyboard readPersonsKeyboard(WaylandConnection &connection);

} // namespace tarnwick
