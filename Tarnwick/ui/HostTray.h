// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/ui/TrayMenu.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace tarnwick {

class MacHost;

// Tarnwick in the desktop's tray: the mark, marked again while a phone is connected (the
// desktop shows no capture indicator of its own), with the menu behind it.
class HostTray final : public QObject {
    Q_OBJECT

public:
    // Only where QSystemTrayIcon::isSystemTrayAvailable(). The host outlives the tray.
    HostTray(MacHost &host, std::function<void()> quitApplication, QObject *parent = nullptr);

private:
    void updateIcon();

    MacHost &m_host;
    TrayMenu m_menu;
    QIcon m_idleIcon;
    QIcon m_watchedIcon;
    QSystemTrayIcon m_icon{this};
};

} // namespace tarnwick
