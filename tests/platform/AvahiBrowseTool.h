// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <optional>

namespace tarnwick {

// One resolved service as avahi-browse, a DNS-SD peer that is not ours, sees it.
struct BrowsedService {
    QString name;
    QString host;
    QString address;
    quint16 port = 0;
    QStringList txt;
};

// What one run of `avahi-browse -rpt TYPE` printed, or nothing when it had not ended within ten
// seconds. A failure to run it ends the test run loudly: without it nothing here can be checked.
inline std::optional<QByteArray> runAvahiBrowse(const QString &type)
{
    using namespace Qt::StringLiterals;
    QProcess browse;
    browse.start(u"avahi-browse"_s, {u"-rpt"_s, type});
    if (browse.waitForStarted() && !browse.waitForFinished(10'000) && browse.state() == QProcess::Running) {
        browse.kill();
        browse.waitForFinished();
        return std::nullopt;
    }
    if (browse.error() != QProcess::UnknownError || browse.exitStatus() != QProcess::NormalExit ||
        browse.exitCode() != 0)
        qFatal("avahi-browse failed: %s", browse.readAllStandardError().constData());
    return browse.readAllStandardOutput();
}

// The services of TYPE that avahi-browse resolves right now.
inline QList<BrowsedService> browseWithAvahiTool(const QString &type)
{
    using namespace Qt::StringLiterals;
    // avahi-browse never ends when a service's goodbye comes before its resolver has answered,
    // as when one is withdrawn while it browses; such a run is ended and browsing starts again.
    std::optional<QByteArray> output;
    for (int attempt = 0; attempt < 3 && !output; ++attempt)
        output = runAvahiBrowse(type);
    if (!output)
        qFatal("avahi-browse did not end in three runs");

    // Names come with \DDD for bytes outside letters and digits and \ before a dot or backslash.
    const auto unescape = [](const QString &text) {
        QByteArray bytes;
        const QByteArray utf8 = text.toUtf8();
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (utf8.at(i) == '\\' && i + 3 < utf8.size() && std::isdigit(static_cast<unsigned char>(utf8.at(i + 1)))) {
                bytes.append(static_cast<char>(utf8.mid(i + 1, 3).toInt()));
                i += 3;
            } else if (utf8.at(i) == '\\' && i + 1 < utf8.size()) {
                bytes.append(utf8.at(++i));
            } else {
                bytes.append(utf8.at(i));
            }
        }
        return QString::fromUtf8(bytes);
    };

    QList<BrowsedService> services;
    const QStringList lines = QString::fromUtf8(*output).split(u'\n');
    for (const QString &line : lines) {
        // =;interface;protocol;name;type;domain;host;address;port;txt
        const QStringList fields = line.split(u';');
        if (fields.size() < 10 || fields.at(0) != "="_L1)
            continue;
        BrowsedService service{
            unescape(fields.at(3)), fields.at(6), fields.at(7), static_cast<quint16>(fields.at(8).toUInt()), {}};
        // The TXT strings are quoted and separated by spaces; ours hold no quote or space.
        for (const QString &entry : fields.mid(9).join(u';').split(u' ', Qt::SkipEmptyParts))
            service.txt.append(entry.mid(1, entry.size() - 2));
        services.append(service);
    }
    return services;
}

} // namespace tarnwick
