// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSslSocket>
#include <QString>

namespace tarnwick::client {

// Sets a socket up as the phone's side of the host's TLS: version 1.2 only, the one PSK suite,
// no certificate checks, no tickets, and the key derived from `pairingCode` under the shared
// identity. Call before connecting.
void configureClientTLS(QSslSocket &socket, const QString &pairingCode);

} // namespace tarnwick::client
