// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/ui/TrayMenu.h"

#include "Tarnwick/host/MacHost.h"
#include "Tarnwick/ui/UiLog.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

namespace {

// A menu reads "&" as the mark of a keyboard shortcut; the phone's name is shown as it is.
QString literally(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

} // namespace

TrayMenu::TrayMenu(MacHost &host, std::function<void()> quitApplication, QObject *parent)
    : QObject(parent), m_host(host), m_quitApplication(std::move(quitApplication))
{
    // The two text rows are enabled items without an action, so they read as text, not greyed out.
    m_status = m_menu.addAction(QString());
    m_pairingCode = m_menu.addAction(QString());
    m_menu.addSeparator();
    connect(m_menu.addAction(u"Open Tarnwick"_s), &QAction::triggered, &m_host, &MacHost::showMainWindow);
    m_stopSharing = m_menu.addAction(u"Stop sharing"_s);
    connect(m_stopSharing, &QAction::triggered, &m_host, &MacHost::stopSharing);
    m_startSharing = m_menu.addAction(QString());
    connect(m_startSharing, &QAction::triggered, this, &TrayMenu::startSharing);
    m_menu.addSeparator();
    QAction *quitAction = m_menu.addAction(u"Quit Tarnwick"_s);
    // Ctrl+Q on every desktop, as Command-Q is on the one the menu was first drawn for.
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &TrayMenu::quit);

    for (const auto signal : {&MacHost::isConnectedChanged, &MacHost::peerNameChanged, &MacHost::isSharingChanged,
                              &MacHost::pairingCodeChanged, &MacHost::isStartingChanged})
        connect(&m_host, signal, this, &TrayMenu::update);
    update();
}

void TrayMenu::update()
{
    // Connected is asked first: it names the phone whatever isSharing says.
    if (m_host.isConnected())
        m_status->setText(u"Connected to "_s + literally(m_host.peerName()));
    else if (m_host.isSharing())
        m_status->setText(u"Ready for your iPhone"_s);
    else
        m_status->setText(u"Sharing is off"_s);

    const bool sharing = m_host.isSharing();
    m_pairingCode->setText(u"Pairing code: "_s + m_host.pairingCode());
    m_pairingCode->setVisible(sharing);
    m_stopSharing->setVisible(sharing);
    m_startSharing->setVisible(!sharing);
    m_startSharing->setText(m_host.isStarting() ? u"Starting…"_s : u"Start sharing"_s);
    m_startSharing->setEnabled(!m_host.isStarting());
}

void TrayMenu::startSharing()
{
    // The window first, so a start that needs a permission or fails has its explanation in view.
    m_host.showMainWindow();
    m_host.startSharing(true);
}

void TrayMenu::quit()
{
    qCDebug(lcUi, "Quit chosen in the tray menu");
    m_host.stopSharing();
    m_quitApplication();
}

} // namespace tarnwick
