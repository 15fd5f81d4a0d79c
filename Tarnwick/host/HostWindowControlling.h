// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace tarnwick {

// The host window, as the host itself needs it: made once on first use, then brought to the
// front whenever the person or the host asks for it.
class HostWindowControlling {
public:
    HostWindowControlling() = default;
    HostWindowControlling(const HostWindowControlling &) = delete;
    HostWindowControlling &operator=(const HostWindowControlling &) = delete;
    virtual ~HostWindowControlling() = default;

    virtual void bringToFront() = 0;
    // Whether there is a window and it is on screen.
    [[nodiscard]] virtual bool isWindowVisible() const = 0;
};

} // namespace tarnwick
