// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVersionNumber>

#include <functional>
#include <optional>

namespace tarnwick {

// What the desktop says about this computer. The names are read once, without waiting on the
// main thread, and read again whenever the desktop says they changed; until the first answers
// come, they are the fallbacks the desktop would use itself.
class SystemInformation {
public:
    SystemInformation() = default;
    SystemInformation(const SystemInformation &) = delete;
    SystemInformation &operator=(const SystemInformation &) = delete;
    virtual ~SystemInformation() = default;

    // The computer's name as people see it, such as "Ada’s Desk"; nothing when it has none.
    [[nodiscard]] virtual std::optional<QString> computerName() const = 0;
    // The name the computer answers to on the local network, such as "desk.local".
    [[nodiscard]] virtual QString networkHostName() const = 0;
    // The macOS release the running system is, which decides the names of its permissions; null
    // on any other system, and when it cannot tell.
    [[nodiscard]] virtual QVersionNumber systemVersion() const = 0;

    // Calls `known` from the main loop once the first reading of both names has ended, answered
    // or not, so that what is advertised is not a fallback taken in the instant after launch.
    virtual void whenNamesKnown(std::function<void()> known) = 0;
    // Told on the main thread whenever either name changes. Empty removes the handler.
    virtual void setNamesChangedHandler(std::function<void()> changed) = 0;
};

} // namespace tarnwick
