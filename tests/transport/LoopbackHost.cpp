// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/transport/LoopbackHost.h"

#include <QTest>

namespace tarnwick::testing {

LoopbackHost::LoopbackHost(const QString &pairingCode, TaskScheduler *scheduler)
    : onPacket([](Peer &peer, const Packet &packet) { peer.connection->send(packet.kind, packet.payload); }),
      m_scheduler(scheduler ? *scheduler : m_mainLoopScheduler),
      m_listener(makeTLSParameters(pairingCode), QHostAddress::LocalHost)
{
    m_listener.setStateHandler([this](const ListenerState &state) {
        if (state.kind == ListenerState::Kind::ready)
            m_ready = true;
    });
    m_listener.setNewConnectionHandler(
        [this](std::unique_ptr<NetworkConnection> connection) { accept(std::move(connection)); });
}

bool LoopbackHost::start()
{
    m_listener.start();
    return QTest::qWaitFor([this] { return m_ready; }, 5000) && port() != 0;
}

void LoopbackHost::accept(std::unique_ptr<NetworkConnection> connection)
{
    auto peer = std::make_unique<Peer>();
    Peer *raw = peer.get();
    raw->connection = std::make_unique<PeerConnection>(std::move(connection), m_scheduler);
    raw->connection->onReady = [this, raw] {
        ++raw->readyCount;
        if (onReady)
            onReady(*raw);
    };
    raw->connection->onPacket = [this, raw](PacketKind kind, const QByteArray &payload) {
        raw->packets.append({kind, payload});
        if (onPacket)
            onPacket(*raw, raw->packets.constLast());
    };
    raw->connection->onClose = [raw](const QString &message) { raw->closes.append(message); };
    peers.push_back(std::move(peer));
    raw->connection->start();
}

} // namespace tarnwick::testing
