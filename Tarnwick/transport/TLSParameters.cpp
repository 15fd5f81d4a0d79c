// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/TLSParameters.h"

#include "Tarnwick/transport/PreSharedKey.h"

#include <QSslCipher>

namespace tarnwick {

TLSParameters makeTLSParameters(const QString &pairingCode)
{
    QSslConfiguration configuration;
    // TlsV1_2 is exactly 1.2: it sets both the lowest and the highest version offered.
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(pskCipherName)});
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Qt gives every server socket its own TLS context, so no session is shared between
    // connections either; persistence off keeps sessions out of the configuration too.
    configuration.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    configuration.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    return {
        .configuration = configuration,
        .identity = pskIdentity.toByteArray(),
        .preSharedKey = derivePreSharedKey(pairingCode),
        .noDelay = true,
    };
}

} // namespace tarnwick
