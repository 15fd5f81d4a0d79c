// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

namespace tarnwick {

// Hashed in front of the code. Phones hold the same bytes, so they can never change.
inline constexpr QByteArrayView keyLabel = "tarnwick-psk-label-v1";
static_assert(keyLabel.size() == 21);

// The one identity every host and phone presents, whatever the code.
inline constexpr QByteArrayView pskIdentity = "Sqocvonhi-c7";

// TLS_PSK_WITH_AES_128_GCM_SHA256 (0x00A8) as OpenSSL names it; the only suite either side offers.
inline constexpr QLatin1StringView pskCipherName{"PSK-AES128-GCM-SHA256"};

inline constexpr qsizetype preSharedKeyLength = 32;

// SHA-256 of keyLabel followed by the UTF-8 of the normalised code, so every typed form of one
// code gives the same key.
[[nodiscard]] QByteArray derivePreSharedKey(const QString &pairingCode);

} // namespace tarnwick
