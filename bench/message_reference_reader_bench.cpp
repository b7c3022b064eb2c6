// Reading the references of the last message of a Work: 200 turns of 20 tool outputs of about
// 8 KiB each (query results with rows, every fifth a form draft), kept in memory. Against it,
// in the same run, the project JSON reader parsing the same output texts once. Prints both rates
// and the reader's share of the baseline, by processor time (goal: at least 1/6).
// TARNO_BENCH_RECORDS sets the number of outputs (a smoke run uses fewer). A read takes longer
// than the default minimum time, so one timed read decides the figure: --benchmark_min_time=5
// gives a steadier one.
#include "ai_harness/application/message_reference_reader.h"
#include "ai_harness/core/work_projection.h"
#include "bench_size.h"
#include "stored_work_history.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kReaderBenchOutputsPerTurn = 20;

QString readerBenchQueryOutput(int ordinal) {
    QStringList rows;
    for (int row = 1; row <= 70; ++row)
        rows.append(
            QStringLiteral(R"(["R%1.%2","SO-%1-%2","华东客户%2号","%2.500",true])").arg(ordinal).arg(row));
    return QStringLiteral(R"({"query":{"reference":"Q%1","type":"order","conditions":{"status":"open"},)"
                          R"("sort":["date"],"scope":{"description":"全部订单"}},"result":{"query":"Q%1",)"
                          R"("reference":"R%1","columns":["reference","code","customer","quantity","open"],)"
                          R"("rows":[%2]}})")
        .arg(ordinal)
        .arg(rows.join(u','));
}

QString readerBenchFormOutput(int ordinal) {
    QStringList rows;
    for (int row = 1; row <= 40; ++row)
        rows.append(QStringLiteral(R"({"reference":"F%1.7.%2","item":"螺栓 M%2×40","quantity":"%2.00",)"
                                   R"("operations":["order.form.remove_line"]})")
                        .arg(ordinal)
                        .arg(row));
    return QStringLiteral(R"({"forms":[{"reference":"F%1","type":"order.form.create","state":"draft",)"
                          R"("fields":{"customer":{"value":"华东客户"},"quantity":{"value":"12.50"}},)"
                          R"("lines":{"reference":"F%1.7","row_catalog":{"item":{},"quantity":{}},)"
                          R"("rows":[%2]}}]})")
        .arg(ordinal)
        .arg(rows.join(u','));
}

struct ReaderBenchWork {
    ReaderBenchWork() {
        const int outputs =
            std::max(kReaderBenchOutputsPerTurn, benchRecords(200 * kReaderBenchOutputsPerTurn));
        const QDateTime at(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
        int ordinal = 0;
        for (int turn = 0; ordinal < outputs; ++turn) {
            const QString turnId = QStringLiteral("t%1").arg(turn);
            QList<WorkTurnItemProjection> items;
            qint64 sequence = 0;
            for (int i = 0; i < kReaderBenchOutputsPerTurn && ordinal < outputs; ++i) {
                ++ordinal;
                const QString callId = QStringLiteral("c%1").arg(ordinal);
                const QString output =
                    ordinal % 5 == 0 ? readerBenchFormOutput(ordinal) : readerBenchQueryOutput(ordinal);
                outputTexts.append(output);
                bytes += output.toUtf8().size();
                items.append(
                    WorkTurnItemProjection(QStringLiteral("i%1a").arg(ordinal), ++sequence,
                                           JsonWriter::write(JsonObject{{"type", "function_call"},
                                                                        {"call_id", callId},
                                                                        {"name", "query_execute"},
                                                                        {"arguments", R"({"query":"Q1"})"}}),
                                           at));
                items.append(WorkTurnItemProjection(
                    QStringLiteral("i%1b").arg(ordinal), ++sequence,
                    JsonWriter::write(JsonObject{
                        {"type", "function_call_output"}, {"call_id", callId}, {"output", output}}),
                    at));
            }
            items.append(WorkTurnItemProjection(QStringLiteral("m%1").arg(turn), ++sequence,
                                                QStringLiteral(R"({"type":"message","content":[]})"), at));
            WorkTurnProjection::Fields fields{
                .id = turnId, .userMessage = QStringLiteral("继续"), .startedAt = at};
            history.addTurn(std::move(fields), std::move(items));
            lastTurn = turnId;
        }
    }

    StoredWorkHistory history;
    QStringList outputTexts;
    qint64 bytes = 0;
    QString lastTurn;
};

ReaderBenchWork& readerBenchWork() {
    static ReaderBenchWork work;
    return work;
}

void BM_MessageReferenceReaderRead(benchmark::State& state) {
    ReaderBenchWork& work = readerBenchWork();
    const MessageReferenceReader reader(work.history);
    const MessageReferenceAnchor anchor{QStringLiteral("w1"), work.lastTurn,
                                        std::numeric_limits<qint64>::max()};
    qsizetype references = 0;
    // The in-memory history answers at once: the read finishes without the event loop.
    const auto readOnce = [&]() -> std::optional<ReferenceInspections> {
        std::optional<ReferenceInspections> result;
        auto run = [&]() -> QCoro::Task<> { result = co_await reader.read(anchor); };
        auto task = run();
        return result;
    };
    // One untimed read first: the process's first touch of that much fresh heap costs more
    // than the read itself on some machines, and only one timed read fits the default time.
    benchmark::DoNotOptimize(readOnce());
    for (auto _ : state) {
        std::optional<ReferenceInspections> result = readOnce();
        if (!result) {
            state.SkipWithError("the read did not finish synchronously");
            break;
        }
        references = result->size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["references"] = static_cast<double>(references);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * work.bytes);
}

void BM_ParseOutputsBaseline(benchmark::State& state) {
    const ReaderBenchWork& work = readerBenchWork();
    for (auto _ : state) {
        for (const QString& text : work.outputTexts) {
            JsonValue value = JsonReader::parse(QStringView(text));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * work.bytes);
}

BENCHMARK(BM_MessageReferenceReaderRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOutputsBaseline)->Unit(benchmark::kMillisecond);

class ReaderBenchReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.cpu_accumulated_time > 0)
                rates[run.run_name.function_name] =
                    static_cast<double>(run.iterations) / run.cpu_accumulated_time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReaderBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const ReaderBenchWork& work = readerBenchWork();
    const auto read = reporter.rates.find("BM_MessageReferenceReaderRead");
    const auto parse = reporter.rates.find("BM_ParseOutputsBaseline");
    std::printf("work: %lld outputs, %.1f MB of output text\n",
                static_cast<long long>(work.outputTexts.size()), static_cast<double>(work.bytes) / 1e6);
    if (read != reporter.rates.end() && parse != reporter.rates.end())
        std::printf("reads %.2f/s, baseline parses %.2f/s, ratio (goal >= 0.17): %.2f\n", read->second,
                    parse->second, read->second / parse->second);
    return 0;
}
