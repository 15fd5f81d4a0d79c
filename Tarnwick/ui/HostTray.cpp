// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/HostTray.h"

#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/ui/UiLog.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

HostTray::HostTray(MacHost &host, std::function<void()> quitApplication, QObject *parent)
    : QObject(parent), m_host(host), m_menu(host, std::move(quitApplication)),
      m_idleIcon(u":/qt/qml/Tarnwick/Ui/art/BrisquillMenuMark.svg"_s),
      m_watchedIcon(u":/qt/qml/Tarnwick/Ui/art/BrisquillMenuMark-connected.svg"_s)
{
    m_icon.setToolTip(u"Tarnwick"_s);
    m_icon.setContextMenu(&m_menu.menu());
    // A plain click where the tray reports one opens the window, the menu's first way in.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            qCDebug(lcUi, "The tray icon was clicked: the window opens");
            m_host.showMainWindow();
        }
    });
    connect(&m_host, &MacHost::isConnectedChanged, this, &HostTray::updateIcon);
    updateIcon();
    qCDebug(lcUi, "The tray icon is shown");
    m_icon.show();
}

void HostTray::updateIcon()
{
    m_icon.setIcon(m_host.isConnected() ? m_watchedIcon : m_idleIcon);
}

} // namespace tarnwick
