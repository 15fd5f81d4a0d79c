// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/Workspace.h"

#include <QObject>

namespace tarnwick {

// Links through Qt's desktop services; files through the file manager's D-Bus interface on the
// session bus, and when no file manager answers, the folder holding the file.
class LinuxWorkspace final : public Workspace {
public:
    bool openLink(const QUrl &link) override;
    // No Linux desktop documents a link to its privacy settings, so the setup panel's buttons
    // open nothing there, as an invalid link would.
    [[nodiscard]] std::optional<QUrl> privacySettingsLink() const override { return std::nullopt; }
    void revealFile(const QString &path) override;

private:
    // Parent of the calls in flight: their answers are dropped once the workspace is gone.
    QObject m_context;
};

} // namespace tarnwick
