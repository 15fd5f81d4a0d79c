// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/transport/PreSharedKey.h"

#include "Tarnwick/pairing/PairingCode.h"

#include <QCryptographicHash>

namespace tarnwick {

QByteArray derivePreSharedKey(const QString &pairingCode)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(keyLabel);
    hash.addData(normalizePairingCode(pairingCode).toUtf8());
    return hash.result();
}

} // namespace tarnwick
