// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

struct spa_buffer;

namespace tarnwick {

// Whether a video buffer holds an image: data that is there, not empty (compositors send empty
// buffers when only metadata changed) and not marked as corrupted by its producer.
[[nodiscard]] bool bufferHoldsImage(const spa_buffer &buffer);

// Whether a video buffer shows something new: it holds an image and its damage, when it carries
// any, covers at least one pixel. A buffer without damage metadata counts as all new.
[[nodiscard]] bool bufferShowsChange(const spa_buffer &buffer);

} // namespace tarnwick
