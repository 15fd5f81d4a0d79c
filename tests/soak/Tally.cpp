// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/soak/Tally.h"

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick::soak {

namespace {

// Enough to tell one fault from another; a long run may repeat the same one many times.
constexpr qsizetype surprisesKept = 3;

} // namespace

Tally::Tally(QString kind, QString figureName, QString unit)
    : m_kind(std::move(kind)), m_figureName(std::move(figureName)), m_unit(std::move(unit))
{
}

void Tally::add(const Outcome &outcome)
{
    if (m_printEach)
        std::printf("    %s%s: %s\n", outcome.expected ? "" : "unexpected, ", qPrintable(m_kind),
                    qPrintable(outcome.detail));
    ++m_count;
    if (outcome.expected)
        ++m_expected;
    else if (m_surprises.size() < surprisesKept)
        m_surprises.append(outcome.detail);
    if (outcome.figure) {
        m_lowest = std::min(m_lowest.value_or(*outcome.figure), *outcome.figure);
        m_highest = std::max(m_highest.value_or(*outcome.figure), *outcome.figure);
    }
}

void Tally::print() const
{
    QString figure;
    if (m_lowest && m_highest) {
        const QString range = *m_lowest == *m_highest ? QString::number(*m_lowest, 'f', 2)
                                                      : u"%1–%2"_s.arg(*m_lowest, 0, 'f', 2).arg(*m_highest, 0, 'f', 2);
        figure = u"%1 %2 %3"_s.arg(m_figureName, range, m_unit).trimmed();
    }
    const QString counts = u"%1/%2"_s.arg(m_expected).arg(m_count);
    std::printf("  %-44s %9s as expected   %s\n", qPrintable(m_kind), qPrintable(counts), qPrintable(figure));
    for (const QString &surprise : m_surprises)
        std::printf("      unexpected: %s\n", qPrintable(surprise));
    if (const int unkept = m_count - m_expected - int(m_surprises.size()); unkept > 0)
        std::printf("      and %d more unexpected\n", unkept);
}

} // namespace tarnwick::soak
