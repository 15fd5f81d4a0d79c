// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/CopyChanges.h"

#include <cstring>
#include <optional>

namespace tarnwick {

namespace {

constexpr qsizetype bytesPerPixel = 4;

bool samePixel(const std::uint8_t *first, const std::uint8_t *second)
{
    return std::memcmp(first, second, bytesPerPixel) == 0;
}

// The columns of [left, right] where one row of the two copies differs; none when it does not.
std::optional<std::pair<int, int>> changedColumns(const std::uint8_t *before, const std::uint8_t *after, int left,
                                                  int right)
{
    const std::uint8_t *from = before + left * bytesPerPixel;
    const std::uint8_t *to = after + left * bytesPerPixel;
    // Most rows of a box around changes far apart are the same whole, which one comparison says.
    if (std::memcmp(from, to, std::size_t(right - left + 1) * bytesPerPixel) == 0) {
        return std::nullopt;
    }
    while (samePixel(before + left * bytesPerPixel, after + left * bytesPerPixel)) {
        ++left;
    }
    while (samePixel(before + right * bytesPerPixel, after + right * bytesPerPixel)) {
        --right;
    }
    return std::pair{left, right};
}

void addChanges(ImageDamage &changes, QRect area, const CopyPair &copies)
{
    QRect run; // the changed rows so far, just above this one
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const qsizetype offset = row * copies.bytesPerLine;
        const std::optional<std::pair<int, int>> columns =
            changedColumns(copies.before + offset, copies.after + offset, area.left(), area.right());
        if (!columns) {
            changes.add(run);
            run = QRect();
            continue;
        }
        run |= QRect(QPoint(columns->first, row), QPoint(columns->second, row));
    }
    changes.add(run);
}

} // namespace

ImageDamage changedWithin(const ImageDamage &damage, const CopyPair &copies)
{
    ImageDamage changes(damage.imageSize());
    for (const QRect &rectangle : damage.rectangles()) {
        addChanges(changes, rectangle, copies);
    }
    return changes;
}

} // namespace tarnwick
