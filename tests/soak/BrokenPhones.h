// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tests/soak/Visit.h"

#include "bench/ProcessFigures.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTimer>

namespace tarnwick::soak {

// Phones with the right code that break the protocol once they are in.

// Says hello, then sends a packet header announcing one byte more than the largest payload. The
// host must close the connection at once. Figure: seconds from the header to the close.
class OversizeHeader final : public Visit {
public:
    explicit OversizeHeader(const HostUnderTest &host);
    void start() override;

private:
    QSslSocket *m_socket;
    QTimer m_limit;
    QElapsedTimer m_sentFor;
    quint16 m_localPort = 0;
};

// Says hello and acknowledges a frame many times a second, but never reads a byte of what the
// host sends. The host must drop it rather than keep its frames. Figure: how many megabytes the
// host's resident memory grew while it held the phone, printed, never judged.
class NeverReadingPhone final : public Visit {
public:
    explicit NeverReadingPhone(const HostUnderTest &host);
    void start() override;

private:
    void handleEncrypted();
    void lookAtHost();
    [[nodiscard]] QString memoryDetail() const;

    QSslSocket *m_socket;
    QTimer m_acknowledgements;
    QTimer m_watch;
    QElapsedTimer m_connectedFor;
    quint16 m_localPort = 0;
    bench::ResidentMemory m_memoryAtStart;
    double m_highestMegabytes = 0;
};

} // namespace tarnwick::soak
