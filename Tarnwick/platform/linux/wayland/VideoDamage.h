// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/capture/ImageDamage.h"

#include <cstdint>
#include <optional>

struct spa_buffer;

namespace tarnwick {

// Whether a video buffer holds an image: data that is there, not empty (compositors send empty
// buffers when only metadata changed) and not marked as corrupted by its producer.
[[nodiscard]] bool bufferHoldsImage(const spa_buffer &buffer);

// The number its producer gave the buffer, counting every buffer it sent; none when it gave none.
// A gap means buffers were dropped on the way, and their damage with them.
[[nodiscard]] std::optional<std::uint64_t> bufferSequence(const spa_buffer &buffer);

// Where a video buffer's image of the given size differs from the producer's image before it, as
// its damage metadata says, in the buffer's pixels; none when the buffer has no damage metadata.
// An empty damage means a still screen.
[[nodiscard]] std::optional<ImageDamage> bufferDamage(const spa_buffer &buffer, QSize imageSize);

} // namespace tarnwick
