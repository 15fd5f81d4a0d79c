// SPDX-FileCopyrightText: 2026 The Tarnwick developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// PacketBuffer throughput against memcpy of the same bytes, in the same run.
//
//   small inputs:  a stream of 40-byte input packets, 4 KiB reads
//   frames:        300 KB frames arriving in 64 KiB reads
//   payload size:  one payload of 64 KiB to 4 MiB in 64 KiB reads; flat cost per byte means no
//                  quadratic copying as a large payload accumulates
//
// Each PacketBuffer benchmark has a memcpy twin over the same reads; the summary at the end
// prints both throughputs and their ratio.

#include "Tarnwick/protocol/Packet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

constexpr qsizetype readSize = 65536;

struct Stream {
    QByteArray bytes;
    qsizetype chunk;
};

Stream smallInputs()
{
    const QByteArray packet = encodePacket(PacketKind::input, QByteArray(35, 'i'));
    return {packet.repeated(4096), 4096};
}

Stream frames()
{
    return {encodePacket(PacketKind::frame, QByteArray(300'000, 'f')).repeated(16), readSize};
}

Stream onePayload(qsizetype size)
{
    return {encodePacket(PacketKind::frame, QByteArray(size, 'p')), readSize};
}

void splitStream(benchmark::State &state, const Stream &stream)
{
    while (state.KeepRunning()) {
        PacketBuffer buffer;
        qsizetype packets = 0;
        for (qsizetype offset = 0; offset < stream.bytes.size(); offset += stream.chunk) {
            const qsizetype size = std::min(stream.chunk, stream.bytes.size() - offset);
            Result<QList<Packet>, PacketBuffer::Failure> result = buffer.append(stream.bytes.sliced(offset, size));
            packets += result.value().size();
            benchmark::DoNotOptimize(result);
        }
        benchmark::DoNotOptimize(packets);
    }
    state.SetBytesProcessed(state.iterations() * stream.bytes.size());
}

// The floor: each read copied once into a destination the size of the whole stream.
void copyStream(benchmark::State &state, const Stream &stream)
{
    QByteArray destination(stream.bytes.size(), Qt::Uninitialized);
    while (state.KeepRunning()) {
        for (qsizetype offset = 0; offset < stream.bytes.size(); offset += stream.chunk) {
            const qsizetype size = std::min(stream.chunk, stream.bytes.size() - offset);
            std::memcpy(destination.data() + offset, stream.bytes.constData() + offset, size_t(size));
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * stream.bytes.size());
}

void BM_PacketBuffer_SmallInputs(benchmark::State &state)
{
    splitStream(state, smallInputs());
}
void BM_Memcpy_SmallInputs(benchmark::State &state)
{
    copyStream(state, smallInputs());
}
void BM_PacketBuffer_Frames(benchmark::State &state)
{
    splitStream(state, frames());
}
void BM_Memcpy_Frames(benchmark::State &state)
{
    copyStream(state, frames());
}
void BM_PacketBuffer_PayloadSize(benchmark::State &state)
{
    splitStream(state, onePayload(state.range(0)));
}
void BM_Memcpy_PayloadSize(benchmark::State &state)
{
    copyStream(state, onePayload(state.range(0)));
}

BENCHMARK(BM_PacketBuffer_SmallInputs);
BENCHMARK(BM_Memcpy_SmallInputs);
BENCHMARK(BM_PacketBuffer_Frames);
BENCHMARK(BM_Memcpy_Frames);
BENCHMARK(BM_PacketBuffer_PayloadSize)->RangeMultiplier(4)->Range(64 << 10, 4 << 20);
BENCHMARK(BM_Memcpy_PayloadSize)->RangeMultiplier(4)->Range(64 << 10, 4 << 20);

// Collects bytes per second by benchmark name while printing as usual, then pairs each
// PacketBuffer run with its memcpy twin.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end())
                m_throughput.emplace_back(run.benchmark_name(), found->second.value);
        }
    }

    void printRatios() const
    {
        const std::string ours = "BM_PacketBuffer_";
        std::printf("\nPacketBuffer against memcpy of the same reads (decimal GB/s)\n");
        for (const auto &[name, throughput] : m_throughput) {
            if (name.rfind(ours, 0) != 0)
                continue;
            const std::string twinName = "BM_Memcpy_" + name.substr(ours.size());
            const auto twin = std::find_if(m_throughput.begin(), m_throughput.end(),
                                           [&twinName](const auto &entry) { return entry.first == twinName; });
            if (twin == m_throughput.end())
                continue;
            std::printf("  %-24s PacketBuffer %8.3f   memcpy %8.3f   ratio %.2f\n", name.substr(ours.size()).c_str(),
                        throughput / 1e9, twin->second / 1e9, throughput / twin->second);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_throughput;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
