// Reading a prepared dispatch commitment of 5,000 commitments with their sources (several MB)
// into records, against parsing the same text with the JSON reader alone in the same run.
// Goal: records take at most twice the time of the bare parse. TARNO_BENCH_RECORDS sets the
// commitment count.
#include "bench_size.h"
#include "model/commitment/dispatch_commitment_vo.h"
#include "utils/json_reader.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <map>
#include <string>

namespace {

QByteArray dispatchBenchQuantity(int i, const char* unit) {
    return QStringLiteral(
               R"({"baseAmount":"%1.2500","baseUnitId":"%2","baseUnitName":"克","displayUnitId":"box",)"
               R"("displayUnitName":"箱","displayFactor":"4","displayAmount":"%1.3125","rounded":false,)"
               R"("meaning":"目标数量","unitChain":[{"id":"box","name":"箱","referUnitId":"%2","quantity":"4"},)"
               R"({"id":"%2","name":"克"}]})")
        .arg(i)
        .arg(QString::fromUtf8(unit))
        .toUtf8();
}

QByteArray dispatchBenchResource(int i, const char* kind) {
    return QStringLiteral(R"({"kind":"%2","id":"r-%1","name":"资源%1","managedAreaId":"area-3","sts":"Y",)"
                          R"("healthStatus":"normal","background":false,"historical":false})")
        .arg(i)
        .arg(QString::fromUtf8(kind))
        .toUtf8();
}

QByteArray dispatchBenchCommitment(int i) {
    const QByteArray q = dispatchBenchQuantity(i, "g");
    const QByteArray resources =
        "[" + dispatchBenchResource(i, "MACHINE") + "," + dispatchBenchResource(i, "EMPLOYEE") + "]";
    QByteArray out =
        QStringLiteral(
            R"({"savedGroupRows":[{"taskId":"task-%1","baseProcessId":"p-%1","processTemplateId":"tpl-7",)"
            R"("machineTypeId":"mt-2","resourceId":"m-%1","groupNo":1,"orderby":%1,"kind":"PROCESS",)"
            R"("configurationRevision":"rev-9","processName":"冲压","requiredFlag":"Y"}],)"
            R"("source":{"actualStartTime":"2026-12-16 08:00:00","toolingRequirement":{"sourceNodeId":"n-%1",)"
            R"("machineTypeId":"mt-2","configurationRevision":"rev-9","groupNo":1,"count":2,"candidateIds":["k1","k2","k3"]},)"
            R"("id":"task-%1","nodeId":"n-%1","unitId":"box","managedAreaId":"area-3","externalCycleSeconds":0,)"
            R"("nodeType":"Production","status":"Y","repairTask":false,"startAt":"2026-12-16 08:00:00",)"
            R"("planEnd":"2026-12-17 18:00:00","modifiedAt":"2026-12-16 07:59:00"},)")
            .arg(i)
            .toUtf8();
    out +=
        QStringLiteral(
            R"("arrangement":{"key":"ev-%1","family":"TASK","sourceKind":"TASK","sourceId":"task-%1",)"
            R"("nodeId":"n-%1","taskId":"task-%1","recordedAt":"2026-12-16 07:59:00","digest":"%2",)"
            R"("status":"Y","groupNo":1,"startAt":"2026-12-16 08:00:00","planEnd":"2026-12-17 18:00:00","resources":)")
            .arg(i)
            .arg(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"))
            .toUtf8();
    out += resources + R"(,"toolingKnown":true,"toolingIds":["k1","k2"],"quantity":)" + q + "},";
    out +=
        QStringLiteral(
            R"("lifecycle":"ACTIVE","quantityPath":"REGISTERED","sourceDigest":"sd-%1","futureCommitment":false,)")
            .arg(i)
            .toUtf8();
    for (const char* key : {"target", "qualified", "bad", "registeredRemaining", "qualifiedGap"})
        out += QByteArray("\"") + key + "\":" + q + ",";
    out +=
        QStringLiteral(
            R"("executionLinks":[{"key":"en-%1","kind":"OCCUPATION","taskId":"task-%1","nodeId":"n-%1","groupNo":1,)"
            R"("phase":"PROCESSING","occupancy":"EXCLUSIVE","evidenceKeys":["ev-%1"],"assumptions":[],"issues":[],"resources":)")
            .arg(i)
            .toUtf8();
    out += resources + R"(,"targetQuantity":)" + q + R"(,"anchorAt":"2026-12-16 08:00:00","future":false}],)";
    out +=
        QStringLiteral(
            R"("allocations":[{"managedAreaId":"area-3","id":"al-%1","taskId":"task-%1","nodeId":"n-%1",)"
            R"("unitId":"g","operation":"OUT","status":"Y","stockType":0,"amount":"12.500","secAmount":"3.125"}],)"
            R"("previousPlanEnd":"2026-12-17 18:00:00","externalMaintenanceRequired":false,"issues":["CAPACITY_ESTIMATED"]})")
            .arg(i)
            .toUtf8();
    return out;
}

QByteArray dispatchBenchDocument(int commitments) {
    QByteArray out = R"({"observationFingerprint":"fp-1","evidence":{"referenceAt":"2026-12-16 08:00:00",)"
                     R"("businessZone":"UTC+08:00","algorithmVersion":"dispatch-R01-R12-v1","commitments":[)";
    for (int i = 0; i < commitments; ++i) {
        if (i)
            out += ',';
        out += dispatchBenchCommitment(i);
    }
    out += R"(],"issues":[]},"constraints":[],"projections":[],"gapCandidates":[],"issues":[],)"
           R"("resourcePlanValidated":false,"algorithmVersion":"dispatch-R01-R12-v1"})";
    return out;
}

const QByteArray& dispatchBenchText() {
    static const QByteArray text = dispatchBenchDocument(benchRecords(5'000));
    return text;
}

void BM_DispatchParseOnly(benchmark::State& state) {
    const QByteArray& text = dispatchBenchText();
    for (auto _ : state) {
        JsonValue v = JsonReader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_DispatchParseIntoRecords(benchmark::State& state) {
    const QByteArray& text = dispatchBenchText();
    for (auto _ : state) {
        DispatchCommitmentPrepareResultVo result =
            DispatchCommitmentPrepareResultVo::fromJson(JsonReader::parse(text));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

BENCHMARK(BM_DispatchParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatchParseIntoRecords)->Unit(benchmark::kMillisecond);

class DispatchBenchReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;  // per iteration, by benchmark name

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark: single runs on a
        // shared machine scatter too widely for a ratio.
        for (const Run& run : runs) {
            if (run.iterations <= 0)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    DispatchBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto parse = reporter.seconds.find("BM_DispatchParseOnly");
    const auto records = reporter.seconds.find("BM_DispatchParseIntoRecords");
    std::printf("document: %d commitments, %.1f MB\n", benchRecords(5'000),
                static_cast<double>(dispatchBenchText().size()) / 1e6);
    if (parse != reporter.seconds.end() && records != reporter.seconds.end() && parse->second > 0)
        std::printf("records / parse alone (goal <= 2): %.2f\n", records->second / parse->second);
    return 0;
}
