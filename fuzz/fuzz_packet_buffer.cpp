// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Feeds a stream to one PacketBuffer in chunks of fuzzer-chosen sizes. Whatever the split, the
// packets returned, re-encoded, followed by the bytes still buffered, are exactly the stream fed
// so far; after a failure the buffer still holds everything.

#include "Tarnwick/protocol/Packet.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

using namespace tarnwick;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "PacketBuffer broke its contract: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    PacketBuffer buffer;
    QByteArray fed;
    QByteArray returned;
    while (input.remaining_bytes() > 0) {
        const auto chunkSize = input.ConsumeIntegralInRange<size_t>(0, 300);
        const std::vector<uint8_t> chunk = input.ConsumeBytes<uint8_t>(chunkSize);
        const QByteArrayView bytes(chunk.data(), qsizetype(chunk.size()));
        fed.append(bytes);
        const Result<QList<Packet>, PacketBuffer::Failure> result = buffer.append(bytes);
        if (!result) {
            require(returned + buffer.bytes() == fed, "a failed call removed bytes");
            return 0;
        }
        for (const Packet &packet : result.value()) {
            require(packet.payload.size() <= maximumPayloadLength, "an oversize payload was returned");
            returned += encodePacket(packet.kind, packet.payload);
        }
        require(returned + buffer.bytes() == fed, "bytes were lost, duplicated or reordered");
    }
    return 0;
}
