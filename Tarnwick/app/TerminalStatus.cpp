// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/app/TerminalStatus.h"

#include <utility>

namespace tarnwick {

using namespace Qt::StringLiterals;

TerminalStatus::TerminalStatus(MacHost &host, std::FILE *terminal, QObject *parent)
    : QObject(parent), m_host(host), m_terminal(terminal)
{
    connect(&host, &MacHost::statusChanged, this, &TerminalStatus::printStatus);
    for (const auto signal : {&MacHost::isSharingChanged, &MacHost::pairingCodeChanged, &MacHost::listenerPortChanged,
                              &MacHost::pairingLinkChanged})
        connect(&host, signal, this, &TerminalStatus::schedulePairing);
    connect(&host.startup(), &HostStartupSettings::registeredLoginItemAtLaunch, this,
            &TerminalStatus::printLoginItemRegistered);
    printStatus();
}

void TerminalStatus::printStatus()
{
    print(m_host.status());
}

// The pairing is read once the host's handler has returned: within one, as while sharing stops,
// its parts change one by one, and a line printed in between would show a pairing that never was
// (the code still there, the port already 0).
void TerminalStatus::schedulePairing()
{
    if (std::exchange(m_pairingScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &TerminalStatus::printPairing, Qt::QueuedConnection);
}

void TerminalStatus::printPairing()
{
    m_pairingScheduled = false;
    if (!m_host.isSharing() || m_host.pairingCode().isEmpty()) {
        m_lastPairing.clear();
        return;
    }
    QString pairing =
        u"Pairing code: "_s + m_host.pairingCode() + u" · Port "_s + QString::number(m_host.listenerPort());
    if (const std::optional<QString> link = m_host.pairingLink())
        pairing += u"\nPairing link: "_s + *link;
    if (pairing == m_lastPairing)
        return;
    m_lastPairing = pairing;
    print(pairing);
}

void TerminalStatus::printLoginItemRegistered()
{
    print(u"Tarnwick will open when you log in. Turn this off in its window, under Launch at login."_s);
}

void TerminalStatus::print(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), m_terminal);
    std::fflush(m_terminal);
}

} // namespace tarnwick
