// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/EventServices.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace tarnwick {

// The evdev key at the position a virtual key code names (positions of the US ANSI layout, and
// the extra ISO and JIS keys), so the person's own keyboard layout decides the character; none for
// a code with no key position, and for fn, which the keyboard itself handles and the desktop never
// sees.
[[nodiscard]] std::optional<int> evdevKeyCode(quint16 virtualKey);

// The modifier flag a modifier key's virtual code stands for; 0 for other keys.
[[nodiscard]] quint64 modifierFlag(quint16 virtualKey);

// One evdev key going down or up.
struct KeyTransition {
    int evdevCode;
    bool pressed;

    friend bool operator==(const KeyTransition &, const KeyTransition &) = default;
};

// What a keyboard event does to the keys the desktop sees held. A key press or release is that
// key's; a flags-changed event presses or releases its modifier as its flag says, except Caps Lock,
// which locks on one press and unlocks on the next: each change of its flag toggles it with a
// press and a release, so a key sent with capsLock comes out capitalised and the lock is as it
// was after. Nothing for a key without a position.
[[nodiscard]] std::vector<KeyTransition> keyTransitions(const KeyboardEvent &event);

} // namespace tarnwick
