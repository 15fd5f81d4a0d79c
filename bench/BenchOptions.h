// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"

#include <QCommandLineParser>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace tarnwick::bench {

// The options the benchmarks share, read from a parser that has processed the command line.
// Each leaves what it fills alone when the option is not given, and says what is wrong with a
// value in a sentence that names the option.

// A whole number from lowest to highest.
[[nodiscard]] std::optional<QString> readNumber(const QCommandLineParser &parser, const QString &name, int lowest,
                                                int highest, int &into);

// The option given any number of times, each a whole number from lowest to highest, in the
// order given and each once.
[[nodiscard]] std::optional<QString> readNumbers(const QCommandLineParser &parser, const QString &name, int lowest,
                                                 int highest, QList<int> &into);

// The option given any number of times, each WxH with both sides at least those of smallest.
[[nodiscard]] std::optional<QString> readSizes(const QCommandLineParser &parser, const QString &name, QSize smallest,
                                               QList<QSize> &into);

// The first failure of several readings, if any.
[[nodiscard]] std::optional<QString> firstFailure(std::initializer_list<std::optional<QString>> failures);

} // namespace tarnwick::bench
