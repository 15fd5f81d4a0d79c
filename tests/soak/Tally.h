// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/Visit.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick::soak {

// What the visits of one kind found: how many went as expected, the range of the kind's figure,
// and the first few surprises in words.
class Tally {
public:
    // The figure reads "<figureName> <value> <unit>", as in "closed by the host after 12.00 s".
    Tally(QString kind, QString figureName, QString unit);

    // Prints what each visit found as it is added, not only the surprises at the end.
    void setPrintEach(bool printEach) { m_printEach = printEach; }
    void add(const Outcome &outcome);
    [[nodiscard]] const QString &kind() const { return m_kind; }
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] int unexpected() const { return m_count - m_expected; }

    // One line, then a line for each surprise kept.
    void print() const;

private:
    QString m_kind;
    QString m_figureName;
    QString m_unit;
    int m_count = 0;
    int m_expected = 0;
    std::optional<double> m_lowest;
    std::optional<double> m_highest;
    QList<QString> m_surprises;
    bool m_printEach = false;
};

} // namespace tarnwick::soak
