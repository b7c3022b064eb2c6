// Parsing a cache snapshot: an array of 100,000 records of about 300 bytes (30 MB).
#include "bench_size.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray jsonBenchSnapshot(int records) {
    QByteArray out = "[";
    out.reserve(records * 310);
    for (int i = 0; i < records; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(
                   R"({"id":%1,"code":"M-%1","name":"物料名称%1号规格","unitId":12,"price":"%1.2500",)"
                   R"("enabled":true,"remark":null,"tenantId":"tenant-0001","revision":%2,)"
                   R"("spec":"Φ12×300mm \"标准\"","ratio":1.5e-3,"tags":["a","b","c"],)"
                   R"("createTime":"2026-12-16 08:00:00","updateTime":"2026-12-16 09:30:00"})")
                   .arg(i)
                   .arg(i * 7)
                   .toUtf8();
    }
    out += ']';
    return out;
}

void BM_ParseSnapshot(benchmark::State& state) {
    const QByteArray text = jsonBenchSnapshot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JsonValue v = JsonReader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseSnapshot)->Arg(benchRecords(100000))->Unit(benchmark::kMillisecond);

void BM_WriteSnapshot(benchmark::State& state) {
    const JsonValue v = JsonReader::parse(jsonBenchSnapshot(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QByteArray out = JsonWriter::writeUtf8(v);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WriteSnapshot)->Arg(benchRecords(100000))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
