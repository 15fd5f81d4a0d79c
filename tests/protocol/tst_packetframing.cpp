// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Tarnwick/protocol/Packet.h"
#include "tests/support/PacketToString.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tarnwick;

using Packets = QList<Packet>;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

Packet packet(PacketKind kind, const QByteArray &payload = {})
{
    return {kind, payload};
}

// The packets one append returned, or a failure.
Packets appended(PacketBuffer &buffer, const QByteArray &bytes)
{
    Result<Packets, PacketBuffer::Failure> result = buffer.append(bytes);
    if (!result) {
        qWarning("append failed unexpectedly");
        return {packet(PacketKind::frame, "<failed>")};
    }
    return std::move(result).value();
}

} // namespace

class TestPacketFraming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesWorkedExamples_data();
    void encodesWorkedExamples();
    void splitsStream_data();
    void splitsStream();
    void returnsPacketOnlyOnItsLastByte();
    void rejectsInvalidHeader_data();
    void rejectsInvalidHeader();
    void acceptsLargestPayloadInPieces();
    void payloadsStayIndependentOfBuffer();
    void randomChunkingKeepsEveryPacket();
};

void TestPacketFraming::encodesWorkedExamples_data()
{
    QTest::addColumn<PacketKind>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::addColumn<qsizetype>("expectedSize");

    const QByteArray move = R"({"action":"move","x":12,"y":-3})";
    QTest::newRow("input move is 36 bytes") << PacketKind::input << move << hex("0000001f02") + move << qsizetype(36);
    QTest::newRow("empty acknowledgement")
        << PacketKind::frameAcknowledgement << QByteArray() << hex("0000000004") << qsizetype(5);
    QTest::newRow("status of 300 bytes") << PacketKind::status << QByteArray(300, 'x') << hex("0000012c05")
                                         << qsizetype(305);
    QTest::newRow("frame of 4 MiB") << PacketKind::frame << QByteArray(maximumPayloadLength, '\xff')
                                    << hex("0040000001") << qsizetype(maximumPayloadLength + 5);
}

void TestPacketFraming::encodesWorkedExamples()
{
    QFETCH(PacketKind, kind);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expectedStart);
    QFETCH(qsizetype, expectedSize);

    const QByteArray encoded = encodePacket(kind, payload);
    QCOMPARE(encoded.size(), expectedSize);
    QCOMPARE(encoded.first(expectedStart.size()).toHex(), expectedStart.toHex());
    QCOMPARE(encoded.sliced(5), payload);
}

void TestPacketFraming::splitsStream_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<Packets>>("expectedPerCall");
    QTest::addColumn<QByteArray>("expectedBuffered");

    const QByteArray ack = encodePacket(PacketKind::frameAcknowledgement, {});
    const QByteArray hello = encodePacket(PacketKind::hello, R"({"version":1})");
    const QByteArray input = encodePacket(PacketKind::input, "{}");
    const QByteArray frame = encodePacket(PacketKind::frame, QByteArray(1000, 'f'));

    QTest::newRow("nothing appended to an empty buffer") << QList<QByteArray>{{}} << QList<Packets>{{}} << QByteArray();
    QTest::newRow("zero-length payload") << QList<QByteArray>{ack}
                                         << QList<Packets>{{packet(PacketKind::frameAcknowledgement)}} << QByteArray();
    QTest::newRow("three packets and a partial fourth in one call")
        << QList<QByteArray>{hello + input + ack + frame.first(7)}
        << QList<Packets>{{packet(PacketKind::hello, R"({"version":1})"), packet(PacketKind::input, "{}"),
                           packet(PacketKind::frameAcknowledgement)}}
        << frame.first(7);
    QTest::newRow("partial header completed by the next call")
        << QList<QByteArray>{input.first(3), input.sliced(3) + ack.first(2)}
        << QList<Packets>{{}, {packet(PacketKind::input, "{}")}} << ack.first(2);
    QTest::newRow("buffered packet completed along with two more")
        << QList<QByteArray>{frame.first(600), frame.sliced(600) + ack + input}
        << QList<Packets>{{},
                          {packet(PacketKind::frame, QByteArray(1000, 'f')), packet(PacketKind::frameAcknowledgement),
                           packet(PacketKind::input, "{}")}}
        << QByteArray();
    QTest::newRow("small packet completed ahead of a large partial one")
        << QList<QByteArray>{input.first(6), input.sliced(6) + frame.first(900)}
        << QList<Packets>{{}, {packet(PacketKind::input, "{}")}} << frame.first(900);
    QTest::newRow("frame and status from the phone are still split")
        << QList<QByteArray>{encodePacket(PacketKind::status, "s") + encodePacket(PacketKind::frame, "f")}
        << QList<Packets>{{packet(PacketKind::status, "s"), packet(PacketKind::frame, "f")}} << QByteArray();
}

void TestPacketFraming::splitsStream()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<Packets>, expectedPerCall);
    QFETCH(QByteArray, expectedBuffered);

    PacketBuffer buffer;
    for (qsizetype call = 0; call < chunks.size(); ++call)
        QCOMPARE(appended(buffer, chunks.at(call)), expectedPerCall.at(call));
    QCOMPARE(buffer.bytes().toHex(), expectedBuffered.toHex());
}

void TestPacketFraming::returnsPacketOnlyOnItsLastByte()
{
    const QByteArray bytes = encodePacket(PacketKind::hello, R"({"name":"Phone"})");
    PacketBuffer buffer;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        QCOMPARE(appended(buffer, bytes.sliced(i, 1)), Packets());
    QCOMPARE(appended(buffer, bytes.last(1)), Packets{packet(PacketKind::hello, R"({"name":"Phone"})")});
    QVERIFY(buffer.bytes().isEmpty());
}

void TestPacketFraming::rejectsInvalidHeader_data()
{
    QTest::addColumn<QByteArray>("earlierCall");
    QTest::addColumn<QByteArray>("failingCall");

    const QByteArray valid = encodePacket(PacketKind::input, "{}");
    QTest::newRow("length 4,194,305 fails on its header alone") << QByteArray() << hex("0040000101");
    QTest::newRow("length 0xFFFFFFFF") << QByteArray() << hex("ffffffff02");
    QTest::newRow("kind byte 0") << QByteArray() << hex("0000000000");
    QTest::newRow("kind byte 6") << QByteArray() << hex("0000000106") + "x";
    QTest::newRow("kind byte 9 after a valid packet") << QByteArray() << valid + hex("0000000009");
    QTest::newRow("kind byte 9 after a valid packet, header arriving while buffered")
        << valid.first(4) << valid.sliced(4) + hex("0000000009");
    QTest::newRow("oversize header completing a buffered partial header") << hex("004000") << hex("0101");
}

void TestPacketFraming::rejectsInvalidHeader()
{
    QFETCH(QByteArray, earlierCall);
    QFETCH(QByteArray, failingCall);

    PacketBuffer buffer;
    QCOMPARE(appended(buffer, earlierCall), Packets());
    const Result<Packets, PacketBuffer::Failure> result = buffer.append(failingCall);
    QVERIFY(!result);
    QCOMPARE(result.failure(), PacketBuffer::Failure::invalidPacket);
    // Nothing is removed: the buffer holds everything appended so far.
    QCOMPARE(buffer.bytes().toHex(), (earlierCall + failingCall).toHex());
}

void TestPacketFraming::acceptsLargestPayloadInPieces()
{
    QByteArray payload(maximumPayloadLength, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    const QByteArray bytes = encodePacket(PacketKind::frame, payload) + encodePacket(PacketKind::input, "{}");

    PacketBuffer buffer;
    QCOMPARE(appended(buffer, bytes.first(5)), Packets()); // the header alone is accepted and waits
    Packets received;
    constexpr qsizetype piece = 65536;
    for (qsizetype offset = 5; offset < bytes.size(); offset += piece)
        received += appended(buffer, bytes.sliced(offset, std::min(piece, bytes.size() - offset)));
    QCOMPARE(received.size(), 2);
    QVERIFY(received.at(0).payload == payload);
    QCOMPARE(received.at(1), packet(PacketKind::input, "{}"));
    QVERIFY(buffer.bytes().isEmpty());
}

void TestPacketFraming::payloadsStayIndependentOfBuffer()
{
    const QByteArray frame = encodePacket(PacketKind::frame, QByteArray(3000, 'a'));
    const QByteArray small = encodePacket(PacketKind::input, "{}");

    PacketBuffer buffer;
    QCOMPARE(appended(buffer, frame.first(100)), Packets());
    // The large payload completes from the buffer's own storage, the small one from the read.
    const Packets first = appended(buffer, frame.sliced(100) + small + frame.first(2000));
    QCOMPARE(first.size(), 2);
    const Packets second = appended(buffer, frame.sliced(2000) + small.first(3));
    QCOMPARE(second.size(), 1);
    QCOMPARE(appended(buffer, small.sliced(3)).size(), 1);

    QVERIFY(first.at(0).payload == QByteArray(3000, 'a'));
    QCOMPARE(first.at(1).payload, QByteArray("{}"));
    QVERIFY(second.at(0).payload == QByteArray(3000, 'a'));
}

void TestPacketFraming::randomChunkingKeepsEveryPacket()
{
    QRandomGenerator random(20261218);
    Packets sent;
    QByteArray stream;
    for (int i = 0; i < 400; ++i) {
        const auto kind = PacketKind(1 + random.bounded(5));
        const qsizetype length = random.bounded(4) == 0 ? random.bounded(200000) : random.bounded(40);
        QByteArray payload(length, Qt::Uninitialized);
        for (char &byte : payload)
            byte = char(random.bounded(256));
        sent.append({kind, payload});
        stream += encodePacket(kind, payload);
    }

    PacketBuffer buffer;
    Packets received;
    for (qsizetype offset = 0; offset < stream.size();) {
        const qsizetype size = std::min(stream.size() - offset, qsizetype(random.bounded(1, 150000)));
        received += appended(buffer, stream.sliced(offset, size));
        offset += size;
    }
    QCOMPARE(received.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i)
        QVERIFY2(received.at(i) == sent.at(i), qPrintable(QStringLiteral("packet %1 differs").arg(i)));
    QVERIFY(buffer.bytes().isEmpty());
}

QTEST_APPLESS_MAIN(TestPacketFraming)
#include "tst_packetframing.moc"
