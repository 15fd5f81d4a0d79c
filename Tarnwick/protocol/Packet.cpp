// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/Packet.h"

#include "Tarnwick/protocol/ProtocolLog.h"

#include <QtEndian>

namespace tarnwick {

namespace {

struct PacketSpan {
    PacketKind kind;
    qsizetype payloadOffset;
    qsizetype payloadLength;
};

struct Scan {
    QList<PacketSpan> packets;
    qsizetype consumed = 0; // bytes up to the end of the last complete packet
};

quint32 announcedLength(QByteArrayView header)
{
    return qFromBigEndian<quint32>(header.data());
}

// Finds the complete packets at the front of `stream`. Every header is checked as soon as its
// five bytes are present, before its payload has arrived, so a bad header fails at once.
Result<Scan, PacketBuffer::Failure> scan(QByteArrayView stream)
{
    Scan result;
    qsizetype offset = 0;
    while (stream.size() - offset >= packetHeaderLength) {
        const quint32 length = announcedLength(stream.sliced(offset));
        if (length > maximumPayloadLength) {
            qCDebug(lcProtocol, "A packet announces %u bytes, more than %lld: the stream is refused", length,
                    qlonglong(maximumPayloadLength));
            return PacketBuffer::Failure::invalidPacket;
        }
        const std::optional<PacketKind> kind = packetKindFromByte(stream.at(offset + 4));
        if (!kind) {
            qCDebug(lcProtocol, "A packet of the unknown kind %u: the stream is refused",
                    unsigned(quint8(stream.at(offset + 4))));
            return PacketBuffer::Failure::invalidPacket;
        }
        if (stream.size() - offset - packetHeaderLength < qsizetype(length))
            break;
        result.packets.append({*kind, offset + packetHeaderLength, qsizetype(length)});
        offset += packetHeaderLength + qsizetype(length);
    }
    result.consumed = offset;
    return result;
}

// The size the incomplete packet at the front of `rest` will have once complete. Reserving it
// up front lets a large payload arrive in many reads without the buffer growing again and again.
qsizetype pendingPacketSize(QByteArrayView rest)
{
    if (rest.size() < packetHeaderLength)
        return rest.size();
    return packetHeaderLength + qsizetype(announcedLength(rest));
}

QByteArray keepIncomplete(QByteArrayView rest)
{
    if (rest.isEmpty())
        return {};
    QByteArray kept;
    kept.reserve(pendingPacketSize(rest));
    kept.append(rest);
    return kept;
}

} // namespace

std::optional<PacketKind> packetKindFromByte(quint8 byte)
{
    if (byte < quint8(PacketKind::frame) || byte > quint8(PacketKind::status))
        return std::nullopt;
    return PacketKind(byte);
}

QByteArray encodePacket(PacketKind kind, QByteArrayView payload)
{
    Q_ASSERT(payload.size() <= maximumPayloadLength);
    QByteArray packet(packetHeaderLength, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), packet.data());
    packet[4] = char(kind);
    packet.reserve(packetHeaderLength + payload.size());
    packet.append(payload);
    return packet;
}

Result<QList<Packet>, PacketBuffer::Failure> PacketBuffer::append(QByteArrayView data)
{
    // With nothing buffered, packets are cut straight out of `data` and only a trailing
    // incomplete packet is kept: the common case of small messages arriving whole.
    const bool scanningData = m_bytes.isEmpty();
    if (!scanningData)
        m_bytes.append(data);
    const QByteArrayView stream = scanningData ? data : QByteArrayView(m_bytes);

    Result<Scan, Failure> scanned = scan(stream);
    if (!scanned) {
        if (scanningData)
            m_bytes = data.toByteArray();
        return scanned.failure();
    }
    const auto &[spans, consumed] = scanned.value();
    const QByteArrayView rest = stream.sliced(consumed);

    // A large payload that filled the buffer is handed over with the buffer's own storage
    // instead of being copied once more: frames cost one copy per byte, not two.
    const bool handOverStorage =
        !scanningData && !spans.isEmpty() && spans.first().payloadLength >= stream.size() - spans.first().payloadLength;

    QList<Packet> packets;
    packets.reserve(spans.size());
    for (const PacketSpan &span : spans) {
        const bool handedOver = handOverStorage && packets.isEmpty();
        packets.append({span.kind, handedOver ? QByteArray()
                                              : stream.sliced(span.payloadOffset, span.payloadLength).toByteArray()});
    }

    if (handOverStorage) {
        QByteArray kept = keepIncomplete(rest);
        QByteArray payload = std::move(m_bytes);
        payload.remove(0, packetHeaderLength); // moves the start, copies nothing
        payload.truncate(spans.first().payloadLength);
        packets.first().payload = std::move(payload);
        m_bytes = std::move(kept);
    } else if (scanningData) {
        m_bytes = keepIncomplete(rest);
    } else {
        const qsizetype pending = pendingPacketSize(rest);
        m_bytes.remove(0, consumed); // one removal per call; from the front it only moves the start
        m_bytes.reserve(pending);
    }
    return packets;
}

} // namespace tarnwick
