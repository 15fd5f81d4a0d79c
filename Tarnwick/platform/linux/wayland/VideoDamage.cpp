// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/VideoDamage.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

namespace tarnwick {

namespace {

// spa's lookups take no const, though they change nothing.
spa_buffer *lookable(const spa_buffer &buffer)
{
    return const_cast<spa_buffer *>(&buffer);
}

} // namespace

bool bufferHoldsImage(const spa_buffer &buffer)
{
    if (buffer.n_datas == 0 || buffer.datas[0].data == nullptr || buffer.datas[0].chunk == nullptr) {
        return false;
    }
    const spa_chunk &chunk = *buffer.datas[0].chunk;
    if (chunk.size == 0 || (chunk.flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) {
        return false;
    }
    const auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(lookable(buffer), SPA_META_Header, sizeof(spa_meta_header)));
    return header == nullptr || (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) == 0;
}

bool bufferShowsChange(const spa_buffer &buffer)
{
    if (!bufferHoldsImage(buffer)) {
        return false;
    }
    spa_meta *damage = spa_buffer_find_meta(lookable(buffer), SPA_META_VideoDamage);
    if (damage == nullptr) {
        return true;
    }
    // The regions end at the first empty one or with the metadata.
    spa_meta_region *region = nullptr;
    spa_meta_for_each(region, damage)
    {
        return spa_meta_region_is_valid(region);
    }
    return false;
}

} // namespace tarnwick
