#include "Tarnwick/app/TerminalStatus.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

TerminalStatus::TerminalStatus(MacHost &host, std::FILE *terminal, QObject *parent)
    : QObject(parent), m_host(host), m_terminal(terminal)
{
    connect(&host, &MacHost::statusChanged, this, &TerminalStatus::printStatus);
    for (const auto signal : {&MacHost::isSharingChanged, &MacHost::pairingCodeChanged, &MacHost::listenerPortChanged,
                              &MacHost::pairingLinkChanged})
        connect(&host, signal, this, &TerminalStatus::printPairing);
    printStatus();
}

void TerminalStatus::printStatus()
{
    print(m_host.status());
}

void TerminalStatus::printPairing()
{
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

void TerminalStatus::print(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), m_terminal);
    std::fflush(m_terminal);
}

} // namespace tarnwick
