// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace tarnwick {

// Calls `visit` with each user-perceived character (grapheme cluster) of `text`, in order.
template <typename Visit>
void forEachCharacter(const QString &text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        visit(QStringView(text).sliced(start, end - start));
        start = end;
    }
}

// The first `count` user-perceived characters of `text`: an emoji of several code points is one.
[[nodiscard]] inline QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype i = 0; i < count; ++i) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.first(finder.position());
}

} // namespace tarnwick
