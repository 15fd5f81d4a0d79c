// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

namespace tarnwick {

// Everything a listener needs to accept phones: the server-side TLS settings, the key it hands
// only to a client presenting `identity`, and the TCP option set on every accepted socket.
struct TLSParameters {
    QSslConfiguration configuration;
    QByteArray identity;
    QByteArray preSharedKey;
    bool noDelay = true;
};

// TLS 1.2 only, the one PSK suite, no certificate, no session resumption and no tickets, with the
// key derived from the pairing code in any typed form.
[[nodiscard]] TLSParameters makeTLSParameters(const QString &pairingCode);

} // namespace tarnwick
