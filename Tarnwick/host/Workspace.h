// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tarnwick {

// The desktop's handlers for links and files.
class Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    virtual ~Workspace() = default;

    // Opens the link with whatever the desktop uses for it; false when nothing took it.
    virtual bool openLink(const QUrl &link) = 0;
    // The desktop's link to its privacy settings, to which a pane's anchor is appended as the
    // query; nothing when the desktop has no such link.
    [[nodiscard]] virtual std::optional<QUrl> privacySettingsLink() const = 0;
    // Shows the file selected in a file manager window, or at least the folder holding it. Returns
    // at once; the desktop does the rest.
    virtual void revealFile(const QString &path) = 0;
};

} // namespace tarnwick
