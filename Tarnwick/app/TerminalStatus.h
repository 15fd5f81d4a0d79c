// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/host/MacHost.h"

#include <QObject>
#include <QString>

#include <cstdio>

namespace tarnwick {

// A person who starts Tarnwick from a terminal also reads there what the window shows: the status
// sentence, and while sharing the pairing code, the port and the pairing link. Only a terminal
// gets them, so the code never ends up in a log file. A first launch that set up the login item
// says so there too, since nothing else would tell.
class TerminalStatus final : public QObject {
    Q_OBJECT

public:
    TerminalStatus(MacHost &host, std::FILE *terminal, QObject *parent = nullptr);

private:
    void printStatus();
    void schedulePairing();
    void printPairing();
    void printLoginItemRegistered();
    void print(const QString &line);

    MacHost &m_host;
    std::FILE *m_terminal;
    QString m_lastPairing;
    bool m_pairingScheduled = false;
};

} // namespace tarnwick
