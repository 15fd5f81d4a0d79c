// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PendingHandshakes.h"

#include "Tarnwick/transport/TransportLog.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// Without its callbacks the connection ends without a word to anyone.
void closeSilently(std::unique_ptr<PeerConnection> peer)
{
    peer->onReady = nullptr;
    peer->onClose = nullptr;
    peer->close(closeMessage::cancelled.toString());
}

} // namespace

PendingHandshakes::PendingHandshakes(TaskScheduler &scheduler) : m_scheduler(scheduler) {}

PendingHandshakes::~PendingHandshakes()
{
    closeAll();
}

void PendingHandshakes::admit(std::unique_ptr<NetworkConnection> connection)
{
    if (count() >= maximumPending) {
        // A connection that has not even begun its handshake makes way; if none is left, the
        // newcomer does, so a crowd of strangers cannot push out a phone mid-handshake.
        const auto silent = std::find_if(m_pending.begin(), m_pending.end(),
                                         [](const auto &peer) { return !peer->hasReceivedBytes(); });
        if (silent == m_pending.end()) {
            qCDebug(lcTransport, "%lld handshakes under way already: the newcomer is refused", qlonglong(count()));
            connection->cancel();
            return;
        }
        qCDebug(lcTransport, "%lld handshakes pending: one that sent nothing yet makes way", qlonglong(count()));
        std::unique_ptr<PeerConnection> evicted = std::move(*silent);
        m_pending.erase(silent);
        closeSilently(std::move(evicted));
    }

    auto peer = std::make_unique<PeerConnection>(std::move(connection), m_scheduler);
    const QPointer<PeerConnection> weakPeer(peer.get());
    peer->onReady = [self = QPointer(this), weakPeer] {
        if (self)
            self->handleReady(weakPeer);
    };
    peer->onClose = [self = QPointer(this), weakPeer](const QString &message) {
        if (self)
            self->handleClosed(weakPeer, message);
    };
    PeerConnection &started = *peer;
    m_pending.push_back(std::move(peer));
    started.start();
}

void PendingHandshakes::closeAll()
{
    std::vector<std::unique_ptr<PeerConnection>> pending = std::exchange(m_pending, {});
    for (std::unique_ptr<PeerConnection> &peer : pending)
        closeSilently(std::move(peer));
}

void PendingHandshakes::handleReady(const QPointer<PeerConnection> &peer)
{
    std::unique_ptr<PeerConnection> winner = take(peer);
    if (!winner)
        return;
    // Our callbacks go before the hand-over; its onReady is running and was copied for that.
    winner->onReady = nullptr;
    winner->onClose = nullptr;
    qCDebug(lcTransport, "Authenticated; %lld other pending handshakes closed", qlonglong(count()));
    closeAll();
    if (onAuthenticated) {
        const auto callback = onAuthenticated; // the receiver may destroy this object
        callback(std::move(winner));
    }
}

void PendingHandshakes::handleClosed(const QPointer<PeerConnection> &peer, const QString &message)
{
    // Let go before telling anyone, so that count() is already right; the connection's close
    // returns at once when it finds itself destroyed.
    take(peer).reset();
    if (onFailed) {
        const auto callback = onFailed; // the receiver may destroy this object
        callback(message);
    }
}

std::unique_ptr<PeerConnection> PendingHandshakes::take(const QPointer<PeerConnection> &peer)
{
    if (!peer)
        return nullptr;
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&peer](const auto &pending) { return pending.get() == peer.data(); });
    if (found == m_pending.end())
        return nullptr;
    std::unique_ptr<PeerConnection> taken = std::move(*found);
    m_pending.erase(found);
    return taken;
}

} // namespace tarnwick
