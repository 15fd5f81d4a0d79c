#pragma once

#include "Tarnwick/host/EventServices.h"

#include <QtGlobal>

namespace tarnwick {

// The phone scrolls by pixels, desktops by wheel steps: pixels add up per wheel until they make
// whole steps, and what is left below a step waits for the next scroll, signed, so a scroll the
// other way eats into it first.
class WheelSteps {
public:
    // About what desktop toolkits scroll for one notch of a mouse wheel, so content moves about
    // as far as the phone asked.
    static constexpr int pixelsPerWheelStep = 50;

    // Signed as the event's wheels: positive scrolls up and left.
    struct Steps {
        qint64 vertical = 0;
        qint64 horizontal = 0;
    };

    [[nodiscard]] Steps take(const ScrollWheelEvent &event);

private:
    qint64 m_verticalRemainder = 0;
    qint64 m_horizontalRemainder = 0;
};

} // namespace tarnwick
