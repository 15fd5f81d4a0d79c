// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMenu>
#include <QObject>

#include <functional>

namespace tarnwick {

class MacHost;

// The tray's menu: what the host is doing, its pairing code while sharing, and the ways in and
// out. It keeps no state of its own; every row follows the host as it changes.
class TrayMenu final : public QObject {
    Q_OBJECT

public:
    // `quitApplication` ends the run once sharing has stopped. The host outlives the menu.
    TrayMenu(MacHost &host, std::function<void()> quitApplication, QObject *parent = nullptr);

    [[nodiscard]] QMenu &menu() { return m_menu; }

private:
    void update();
    void startSharing();
    void quit();

    MacHost &m_host;
    std::function<void()> m_quitApplication;
    QMenu m_menu;
    QAction *m_status;
    QAction *m_pairingCode;
    QAction *m_stopSharing;
    QAction *m_startSharing;
};

} // namespace tarnwick
