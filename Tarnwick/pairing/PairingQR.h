// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Json.h"
#include "Tarnwick/common/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

// Everything a phone needs to pair in one scan: which host to look for, and the code.
struct PairingQR {
    qint64 version = 1;
    QString hostID;
    QString name;
    QString code;

    // JSON with the keys in ascending order: code, hostID, name, version.
    [[nodiscard]] Result<QByteArray, json::EncodingFailure> encode() const;
    // All four keys are required.
    [[nodiscard]] static std::optional<PairingQR> decode(QByteArrayView json);

    friend bool operator==(const PairingQR &, const PairingQR &) = default;
};

inline constexpr QStringView pairingLinkPrefix = u"pellomark-pair:";

// The link a QR code carries: the prefix followed by standard, padded Base64 of the JSON.
// Nothing when the payload cannot be encoded.
[[nodiscard]] std::optional<QString> pairingLink(const PairingQR &payload);

enum class PairingLinkFailure {
    wrongPrefix,
    invalidBase64,
    invalidPayload, // the Base64 held no PairingQR JSON
};

[[nodiscard]] Result<PairingQR, PairingLinkFailure> decodePairingLink(QStringView link);

} // namespace tarnwick
