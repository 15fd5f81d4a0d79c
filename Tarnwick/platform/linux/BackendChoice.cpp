// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/platform/linux/BackendChoice.h"

#include <QStringList>

#include <array>
#include <utility>

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array families{BackendFamily::x11, BackendFamily::wlroots, BackendFamily::mutter, BackendFamily::portal};

} // namespace

QString backendName(BackendFamily family)
{
    switch (family) {
    case BackendFamily::x11: return u"x11"_s;
    case BackendFamily::wlroots: return u"wlroots"_s;
    case BackendFamily::mutter: return u"mutter"_s;
    case BackendFamily::portal: return u"portal"_s;
    }
    return {};
}

Result<std::optional<BackendFamily>, QString> requestedBackend(const QProcessEnvironment &environment)
{
    const QString requested = environment.value(u"TARNWICK_BACKEND"_s);
    if (requested.isEmpty()) {
        return std::optional<BackendFamily>();
    }
    QStringList names;
    for (const BackendFamily family : families) {
        if (backendName(family) == requested) {
            return std::optional(family);
        }
        names.append(backendName(family));
    }
    return u"TARNWICK_BACKEND names “%1”, which Tarnwick doesn’t know: use one of %2."_s.arg(requested,
                                                                                             names.join(u", "_s));
}

bool isWaylandSession(const SessionDisplays &displays, const QProcessEnvironment &environment)
{
    return displays.wayland && environment.value(u"XDG_SESSION_TYPE"_s) != u"x11"_s;
}

BackendFamily chooseBackend(bool waylandSession, const QList<WaylandCandidate> &candidates)
{
    if (!waylandSession || candidates.isEmpty()) {
        return BackendFamily::x11;
    }
    for (const WaylandCandidate &candidate : candidates.first(candidates.size() - 1)) {
        if (candidate.offered()) {
            return candidate.family;
        }
    }
    return candidates.last().family;
}

} // namespace tarnwick
