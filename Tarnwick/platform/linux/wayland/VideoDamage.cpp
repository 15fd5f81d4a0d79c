// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/VideoDamage.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

#include <algorithm>

namespace tarnwick {

namespace {

// spa's lookups take no const, though they change nothing.
spa_buffer *lookable(const spa_buffer &buffer)
{
    return const_cast<spa_buffer *>(&buffer);
}

// Clipped in 64 bits: a producer's region may reach past what an int holds.
QRect clippedRegion(const spa_region &region, QSize imageSize)
{
    const auto clip = [](qint64 value, int end) { return int(std::clamp<qint64>(value, 0, end)); };
    const int left = clip(region.position.x, imageSize.width());
    const int top = clip(region.position.y, imageSize.height());
    const int right = clip(qint64(region.position.x) + region.size.width, imageSize.width());
    const int bottom = clip(qint64(region.position.y) + region.size.height, imageSize.height());
    return {left, top, right - left, bottom - top};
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

std::optional<std::uint64_t> bufferSequence(const spa_buffer &buffer)
{
    const auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(lookable(buffer), SPA_META_Header, sizeof(spa_meta_header)));
    if (header == nullptr) {
        return std::nullopt;
    }
    return header->seq;
}

std::optional<ImageDamage> bufferDamage(const spa_buffer &buffer, QSize imageSize)
{
    spa_meta *metadata = spa_buffer_find_meta(lookable(buffer), SPA_META_VideoDamage);
    if (metadata == nullptr) {
        return std::nullopt;
    }
    // The regions end at the first empty one or with the metadata. A producer with more than
    // there is room for sends their bounds, or the whole image.
    ImageDamage damage(imageSize);
    spa_meta_region *region = nullptr;
    spa_meta_for_each(region, metadata)
    {
        if (!spa_meta_region_is_valid(region)) {
            break;
        }
        damage.add(clippedRegion(region->region, imageSize));
    }
    return damage;
}

} // namespace tarnwick
