// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/WindowActivation.h"

namespace tarnwick {

// On X11 the token is the launch's startup notification id: set as the window's _NET_STARTUP_ID,
// which the window manager weighs when the window asks for focus, and the launcher's busy
// feedback for it is ended. Elsewhere the token is left to Qt.
class X11WindowActivation final : public WindowActivation {
protected:
    void applyToken(QWindow &window, const QByteArray &token) override;
};

} // namespace tarnwick
