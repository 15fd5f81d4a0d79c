// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Tarnwick/common/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace tarnwick {

// The one-byte packet type. The raw values are fixed by the wire format.
enum class PacketKind : quint8 {
    frame = 1,
    input = 2,
    hello = 3,
    frameAcknowledgement = 4,
    status = 5,
};

[[nodiscard]] std::optional<PacketKind> packetKindFromByte(quint8 byte);

// Largest payload either side sends or accepts, inclusive: 4 MiB.
inline constexpr qsizetype maximumPayloadLength = 4'194'304;

// Five bytes precede every payload: its length (big-endian, 32 bits) and the kind.
inline constexpr qsizetype packetHeaderLength = 5;

struct Packet {
    PacketKind kind;
    QByteArray payload;

    friend bool operator==(const Packet &, const Packet &) = default;
};

// Builds one packet. The payload must be at most maximumPayloadLength bytes; callers drop
// larger payloads before they get here.
[[nodiscard]] QByteArray encodePacket(PacketKind kind, QByteArrayView payload);

// Splits a received byte stream into packets. Holds at most one incomplete packet between calls.
class PacketBuffer {
public:
    enum class Failure { invalidPacket };

    // Appends the received bytes and returns every packet they completed, in arrival order.
    // An oversize length or unknown kind fails the whole call: no packet is returned and nothing
    // is removed. The stream cannot be resynchronised after that, so the caller abandons it.
    [[nodiscard]] Result<QList<Packet>, Failure> append(QByteArrayView data);

    // Bytes received and not yet consumed.
    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace tarnwick
