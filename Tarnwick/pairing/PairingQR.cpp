// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/pairing/PairingQR.h"

namespace tarnwick {

using namespace Qt::StringLiterals;

Result<QByteArray, json::EncodingFailure> PairingQR::encode() const
{
    return json::ObjectWriter()
        .add("code"_L1, code)
        .add("hostID"_L1, hostID)
        .add("name"_L1, name)
        .add("version"_L1, version)
        .finish();
}

std::optional<PairingQR> PairingQR::decode(QByteArrayView json)
{
    std::optional<QJsonObject> object = json::parseObject(json);
    if (!object)
        return std::nullopt;
    json::ObjectReader reader(*std::move(object));
    PairingQR payload{
        .version = reader.integer("version"_L1),
        .hostID = reader.string("hostID"_L1),
        .name = reader.string("name"_L1),
        .code = reader.string("code"_L1),
    };
    if (reader.failed())
        return std::nullopt;
    return payload;
}

std::optional<QString> pairingLink(const PairingQR &payload)
{
    const Result<QByteArray, json::EncodingFailure> json = payload.encode();
    if (!json)
        return std::nullopt;
    return pairingLinkPrefix.toString() + QString::fromLatin1(json.value().toBase64());
}

Result<PairingQR, PairingLinkFailure> decodePairingLink(QStringView link)
{
    if (!link.startsWith(pairingLinkPrefix))
        return PairingLinkFailure::wrongPrefix;
    const QStringView encoded = link.sliced(pairingLinkPrefix.size());
    // Base64 is ASCII; anything else cannot be part of it.
    for (const QChar character : encoded) {
        if (character.unicode() > 0x7F)
            return PairingLinkFailure::invalidBase64;
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return PairingLinkFailure::invalidBase64;
    std::optional<PairingQR> payload = PairingQR::decode(*decoded);
    if (!payload)
        return PairingLinkFailure::invalidPayload;
    return *std::move(payload);
}

} // namespace tarnwick
