// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/TaskScheduler.h"
#include "Tarnwick/transport/NetworkConnection.h"
#include "Tarnwick/transport/PeerConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

// The connections still in their TLS handshake, so that one stalled or stray connection keeps no
// phone out. Up to maximumPending handshakes run side by side, each under its own time limit; the
// first to finish wins and the others are closed. One more connection takes the place of the
// oldest that has not sent its first TLS record, or is cancelled when every one has. Callbacks run
// on the main thread, never from inside admit or closeAll, and may destroy this object.
class PendingHandshakes final : public QObject {
public:
    static constexpr qsizetype maximumPending = 8;

    explicit PendingHandshakes(TaskScheduler &scheduler);
    ~PendingHandshakes() override; // closes every pending one, silently

    // The first pending connection to finish its handshake, already ready: every other pending one
    // has been closed without a word. The receiver takes it, sets its onPacket and onClose, and
    // treats it as ready now; its first read is posted once this returns.
    std::function<void(std::unique_ptr<PeerConnection>)> onAuthenticated;
    // A pending handshake ended on its own (timeout, failed handshake, peer gone), with its close
    // sentence. Connections this object closes itself end without it.
    std::function<void(const QString &message)> onFailed;

    // Starts the connection as a PeerConnection.
    void admit(std::unique_ptr<NetworkConnection> connection);
    // Silently: no onFailed.
    void closeAll();
    [[nodiscard]] qsizetype count() const { return qsizetype(m_pending.size()); }

private:
    void handleReady(const QPointer<PeerConnection> &peer);
    void handleClosed(const QPointer<PeerConnection> &peer, const QString &message);
    // Out of the pending list, or null when it is no longer there.
    [[nodiscard]] std::unique_ptr<PeerConnection> take(const QPointer<PeerConnection> &peer);

    TaskScheduler &m_scheduler;
    std::vector<std::unique_ptr<PeerConnection>> m_pending; // oldest first
};

} // namespace tarnwick
