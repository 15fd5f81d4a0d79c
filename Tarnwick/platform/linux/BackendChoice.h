// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"
#include "Tarnwick/platform/linux/SessionDisplays.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// The ways Tarnwick can capture the screen and post input, one per kind of desktop.
enum class BackendFamily {
    x11,     // an X server: XTest, MIT-SHM, DAMAGE, RandR
    wlroots, // a wlroots compositor: screencopy, virtual pointer and virtual keyboard
    mutter,  // GNOME's compositor: its RemoteDesktop and ScreenCast API, frames through PipeWire
    portal,  // any Wayland desktop through its portal: RemoteDesktop with a linked ScreenCast, or ScreenCast alone
};

// The name TARNWICK_BACKEND and the terminal use for the family.
[[nodiscard]] QString backendName(BackendFamily family);

// The family TARNWICK_BACKEND asks for, for people whose desktop is guessed wrong and for tests:
// none when it is unset or empty; the sentence for the terminal when it names no family.
[[nodiscard]] Result<std::optional<BackendFamily>, QString> requestedBackend(const QProcessEnvironment &environment);

// A Wayland family and whether this session's compositor offers what it needs. The question is
// asked only when the family's turn comes.
struct WaylandCandidate {
    BackendFamily family;
    std::function<bool()> offered;
};

// Whether the session is a Wayland one: its compositor's socket is there, and XDG_SESSION_TYPE
// does not say the session is X11's (a Wayland compositor nested in an X session, say).
[[nodiscard]] bool isWaylandSession(const SessionDisplays &displays, const QProcessEnvironment &environment);

// On Wayland, the first candidate on offer, in the order given, the last one whether offered or
// not, as it is the desktop's own way to ask the person; X11 otherwise, and wherever no Wayland
// family is known.
[[nodiscard]] BackendFamily chooseBackend(bool waylandSession, const QList<WaylandCandidate> &candidates);

} // namespace tarnwick
