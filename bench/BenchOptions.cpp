// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/BenchOptions.h"

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

namespace {

std::optional<int> wholeNumber(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= lowest && value <= highest ? std::optional(value) : std::nullopt;
}

QString numberFailure(const QString &name, int lowest, int highest)
{
    return u"--%1 takes a whole number from %2 to %3"_s.arg(name).arg(lowest).arg(highest);
}

} // namespace

std::optional<QString> readNumber(const QCommandLineParser &parser, const QString &name, int lowest, int highest,
                                  int &into)
{
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    const std::optional<int> value = wholeNumber(parser.value(name), lowest, highest);
    if (!value) {
        return numberFailure(name, lowest, highest);
    }
    into = *value;
    return std::nullopt;
}

std::optional<QString> readNumbers(const QCommandLineParser &parser, const QString &name, int lowest, int highest,
                                   QList<int> &into)
{
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    QList<int> values;
    for (const QString &text : parser.values(name)) {
        const std::optional<int> value = wholeNumber(text, lowest, highest);
        if (!value) {
            return numberFailure(name, lowest, highest);
        }
        if (!values.contains(*value)) {
            values.append(*value);
        }
    }
    into = values;
    return std::nullopt;
}

std::optional<QString> readSizes(const QCommandLineParser &parser, const QString &name, QSize smallest,
                                 QList<QSize> &into)
{
    if (!parser.isSet(name)) {
        return std::nullopt;
    }
    QList<QSize> sizes;
    for (const QString &text : parser.values(name)) {
        const QStringList sides = text.split(u'x');
        const std::optional<int> width =
            sides.size() == 2 ? wholeNumber(sides[0], smallest.width(), 32'767) : std::nullopt;
        const std::optional<int> height =
            sides.size() == 2 ? wholeNumber(sides[1], smallest.height(), 32'767) : std::nullopt;
        if (!width || !height) {
            return u"--%1 takes WxH, at least %2x%3"_s.arg(name).arg(smallest.width()).arg(smallest.height());
        }
        sizes.append(QSize(*width, *height));
    }
    into = sizes;
    return std::nullopt;
}

std::optional<QString> firstFailure(std::initializer_list<std::optional<QString>> failures)
{
    for (const std::optional<QString> &failure : failures) {
        if (failure) {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::bench
