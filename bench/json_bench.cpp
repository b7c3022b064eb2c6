// Reading and writing a cache snapshot: an array of 100,000 records of about 300 bytes
// (30 MB), by our reader and writer and, on the same document in the same run, by
// RapidJSON (a DOM with numbers kept as strings, and its compact Writer). Prints each
// rate and our share of RapidJSON's, by processor time: on a shared machine the wall clock
// mostly measures the other processes. TARNO_BENCH_RECORDS sets the record count (a smoke
// run uses a few hundred).
#include "bench_size.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

const QByteArray& jsonBenchDocument() {
    static const QByteArray text = jsonBenchSnapshot(benchRecords(100'000));
    return text;
}

void jsonBenchSetBytes(benchmark::State& state, qint64 bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_ParseSnapshot(benchmark::State& state) {
    const QByteArray& text = jsonBenchDocument();
    for (auto _ : state) {
        JsonValue v = JsonReader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    jsonBenchSetBytes(state, text.size());
}

void BM_ParseSnapshotRapidJson(benchmark::State& state) {
    const QByteArray& text = jsonBenchDocument();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.constData(), static_cast<size_t>(text.size()));
        if (d.HasParseError())
            state.SkipWithError("RapidJSON refused the document");
        benchmark::DoNotOptimize(d);
    }
    jsonBenchSetBytes(state, text.size());
}

void BM_WriteSnapshot(benchmark::State& state) {
    const JsonValue v = JsonReader::parse(jsonBenchDocument());
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out = JsonWriter::writeUtf8(v);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    jsonBenchSetBytes(state, bytes);
}

void BM_WriteSnapshotRapidJson(benchmark::State& state) {
    const QByteArray& text = jsonBenchDocument();
    rapidjson::Document d;
    d.Parse<rapidjson::kParseNumbersAsStringsFlag>(text.constData(), static_cast<size_t>(text.size()));
    qint64 bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        bytes = static_cast<qint64>(buffer.GetSize());
        benchmark::DoNotOptimize(buffer);
    }
    // Numbers kept as strings come out quoted: count the same document's bytes as ours.
    jsonBenchSetBytes(state, bytes);
}

BENCHMARK(BM_ParseSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSnapshotRapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSnapshotRapidJson)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's documents per processor second, one entry per repetition
// (--benchmark_repetitions), for the closing lines.
class JsonBenchReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> rates;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.cpu_accumulated_time > 0)
                rates[run.run_name.function_name].push_back(static_cast<double>(run.iterations) /
                                                            run.cpu_accumulated_time);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> median(const std::string& name) const {
        const auto it = rates.find(name);
        if (it == rates.end() || it->second.empty())
            return std::nullopt;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    JsonBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double mb = static_cast<double>(jsonBenchDocument().size()) / 1e6;
    auto ratio = [&](const char* ours, const char* theirs, const char* what) {
        const auto a = reporter.median(ours);
        const auto b = reporter.median(theirs);
        if (!a || !b)
            return;
        std::printf("%s: ours %.0f MB/s, RapidJSON %.0f MB/s, ratio (goal >= 0.5): %.2f\n", what, *a * mb,
                    *b * mb, *a / *b);
    };
    std::printf("document: %d records, %.1f MB\n", benchRecords(100'000), mb);
    ratio("BM_ParseSnapshot", "BM_ParseSnapshotRapidJson", "read ");
    ratio("BM_WriteSnapshot", "BM_WriteSnapshotRapidJson", "write");
    return 0;
}
