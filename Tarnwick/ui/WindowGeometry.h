// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace tarnwick {

// The host window is as wide as its column; only its height follows the screen and the person.
inline constexpr QSize hostWindowMinimumSize{500, 400};
inline constexpr QSize hostWindowMaximumSize{500, 1200};

// The height the window opens with, from the available area of the primary screen: 80 less than
// its height, at least 400 and at most 760. Without a screen, as for one of 1440 × 900.
[[nodiscard]] int hostWindowHeight(const std::optional<QRect> &availableGeometry);

} // namespace tarnwick
