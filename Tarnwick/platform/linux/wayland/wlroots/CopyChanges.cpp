// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/wayland/wlroots/CopyChanges.h"

#include "Tarnwick/capture/RowComparison.h"

#include <optional>
#include <utility>

namespace tarnwick {

namespace {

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
