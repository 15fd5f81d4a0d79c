// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/WheelSteps.h"

namespace tarnwick {

namespace {

qint64 takeSteps(qint64 &remainder, qint32 pixels)
{
    remainder += pixels;
    const qint64 steps = remainder / WheelSteps::pixelsPerWheelStep; // towards zero
    remainder -= steps * WheelSteps::pixelsPerWheelStep;
    return steps;
}

} // namespace

WheelSteps::Steps WheelSteps::take(const ScrollWheelEvent &event)
{
    return {.vertical = takeSteps(m_verticalRemainder, event.wheel1),
            .horizontal = takeSteps(m_horizontalRemainder, event.wheel2)};
}

} // namespace tarnwick
