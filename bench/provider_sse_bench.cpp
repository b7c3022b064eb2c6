// Framing a model provider's event stream: an 8 MiB reply of 1 MiB frames fed in 1 KiB chunks
// through the strict framer, against QString::fromUtf8 of the same bytes in the same run. The
// framer must keep at least a fifth of the decoder's rate (a separator search that restarts at
// the buffer's start each chunk is quadratic and falls far behind). A smoke run uses one frame.
#include "ai_harness/adapters/provider/strict_sse_decoder.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace {

QByteArray providerSseBenchReply() {
    const int frames = qEnvironmentVariableIsSet("TARNO_BENCH_RECORDS") ? 1 : 8;
    const QByteArray frame = "data: " + QByteArray(StrictSseDecoder::maxFrameBytes - 8, 'a') + "\n\n";
    return frame.repeated(frames);
}

void BM_StrictSseFraming(benchmark::State& state) {
    const QByteArray reply = providerSseBenchReply();
    constexpr qsizetype chunk = 1024;
    for (auto _ : state) {
        StrictSseDecoder decoder;
        qsizetype frames = 0;
        for (qsizetype at = 0; at < reply.size(); at += chunk)
            frames += decoder.add(reply.mid(at, chunk)).size();
        decoder.close();
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_StrictSseFraming)->Unit(benchmark::kMillisecond);

void BM_Utf8DecodeSameBytes(benchmark::State& state) {
    const QByteArray reply = providerSseBenchReply();
    for (auto _ : state) {
        const QString text = QString::fromUtf8(reply);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_Utf8DecodeSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
