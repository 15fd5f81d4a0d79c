// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/transport/PeerConnection.h"
#include "Tarnwick/transport/QtNetworkListener.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick::testing {

// A real listener on 127.0.0.1 that wraps every connection in a PeerConnection and records what
// each peer saw. By default it echoes every packet back.
class LoopbackHost {
public:
    struct Peer {
        std::unique_ptr<PeerConnection> connection;
        int readyCount = 0;
        QList<Packet> packets;
        QStringList closes;
    };

    // Time rules run on `scheduler` when given, else on real timers.
    explicit LoopbackHost(const QString &pairingCode, TaskScheduler *scheduler = nullptr);

    // Starts listening and waits for ready; false if that failed.
    [[nodiscard]] bool start();
    [[nodiscard]] quint16 port() const { return m_listener.port(); }

    // Replaces the echo. Called after the packet was recorded.
    std::function<void(Peer &peer, const Packet &packet)> onPacket;
    std::function<void(Peer &peer)> onReady;

    std::vector<std::unique_ptr<Peer>> peers;

private:
    void accept(std::unique_ptr<NetworkConnection> connection);

    MainLoopScheduler m_mainLoopScheduler;
    TaskScheduler &m_scheduler;
    QtNetworkListener m_listener;
    bool m_ready = false;
};

} // namespace tarnwick::testing
