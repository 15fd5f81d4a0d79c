// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/capture/FramePacer.h"

namespace tarnwick {

FramePacer::Clock::duration FramePacer::delayBeforeNextFrame(Clock::time_point now) const
{
    if (m_lastFrame == Clock::time_point::min() || now - m_lastFrame >= minimumFrameInterval) {
        return Clock::duration::zero();
    }
    return minimumFrameInterval - (now - m_lastFrame);
}

} // namespace tarnwick
