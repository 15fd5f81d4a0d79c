#pragma once

#include <QtGlobal>

#include <optional>

namespace tarnwick {

// The evdev key at the position a virtual key code names (positions of the US ANSI layout, and
// the extra ISO and JIS keys), so the person's own keyboard layout decides the character; none for
// a code with no key position, and for fn, which the keyboard itself handles and no desktop sees.
[[nodiscard]] std::optional<int> evdevKeyCode(quint16 virtualKey);

// The modifier flag a modifier key's virtual code stands for; 0 for other keys.
[[nodiscard]] quint64 modifierFlag(quint16 virtualKey);

} // namespace tarnwick
