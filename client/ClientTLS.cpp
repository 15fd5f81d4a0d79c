// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ClientTLS.h"

#include "Tarnwick/transport/PreSharedKey.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>

namespace tarnwick::client {

void configureClientTLS(QSslSocket &socket, const QString &pairingCode)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(pskCipherName)});
    // There is no certificate: the key itself proves the host.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    configuration.setSslOption(QSsl::SslOptionDisableServerNameIndication, true);
    socket.setSslConfiguration(configuration);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    const QByteArray key = derivePreSharedKey(pairingCode);
    QObject::connect(&socket, &QSslSocket::preSharedKeyAuthenticationRequired, &socket,
                     [key](QSslPreSharedKeyAuthenticator *authenticator) {
                         authenticator->setIdentity(pskIdentity.toByteArray());
                         authenticator->setPreSharedKey(key);
                     });
}

} // namespace tarnwick::client
