// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"

#include <QtGlobal>

namespace tarnwick {

// Pixel scrolls as whole wheel steps, for desktops whose input knows only steps. What is left
// below a whole step waits for the next scroll, per wheel, so slow scrolling still moves.
class WheelSteps {
public:
    // How far a scroll of pixels goes for one wheel step: about what desktop toolkits scroll for
    // one notch of a mouse wheel, so content moves about as far as the phone asked.
    static constexpr int pixelsPerWheelStep = 50;

    // Signed as the wheels are: positive scrolls up and left, as on the Mac.
    struct Steps {
        qint64 vertical;
        qint64 horizontal;
    };

    [[nodiscard]] Steps take(const ScrollWheelEvent &event);

private:
    qint64 m_verticalRemainder = 0;
    qint64 m_horizontalRemainder = 0;
};

} // namespace tarnwick
