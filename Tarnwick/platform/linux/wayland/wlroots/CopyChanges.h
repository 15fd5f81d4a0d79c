// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ImageDamage.h"

#include <cstdint>

namespace tarnwick {

// Two copies of one output, four bytes a pixel, rows bytesPerLine apart.
struct CopyPair {
    const std::uint8_t *before = nullptr;
    const std::uint8_t *after = nullptr;
    qsizetype bytesPerLine = 0;
};

// Where the later copy differs from the one before it within what the compositor said changed
// (all of it, when it could not say): a box around each run of rows that changed, nothing when no
// pixel did. wlroots says it as one box around everything that changed since the last copy, so
// two changes far apart would have every row between them made again. Pixels outside the damage
// are not looked at.
[[nodiscard]] ImageDamage changedWithin(const ImageDamage &damage, const CopyPair &copies);

} // namespace tarnwick
