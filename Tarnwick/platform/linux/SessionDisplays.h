// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace tarnwick {

// The displays the desktop session offers, as its environment names them. Looked for before Qt
// starts, since Qt ends the program when it finds none.
struct SessionDisplays {
    // DISPLAY, when its X server accepted a connection.
    std::optional<QString> x11;
    // WAYLAND_DISPLAY, when its socket is there.
    std::optional<QString> wayland;

    [[nodiscard]] bool any() const { return x11 || wayland; }
};

// Connects to the X server of DISPLAY, and lets go again, and looks for the socket of
// WAYLAND_DISPLAY: a path, or a name in XDG_RUNTIME_DIR.
[[nodiscard]] SessionDisplays findSessionDisplays(const QProcessEnvironment &environment);

} // namespace tarnwick
