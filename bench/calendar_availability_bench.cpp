// The availability view of an answer for 50 resources over 62 days (about 12,000
// intervals): built from the parsed answer and every resource section expanded and laid
// out. Baseline: a plain QPlainTextEdit filled with the same lines in the same run.
#include "bench_size.h"
#include "demo_calendar_routes.h"
#include "pages/desktop/calendar/calendar_query_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QPlainTextEdit>

namespace {

CalendarAvailabilityVo calendarBenchAnswer() {
    // 50 resources over 62 days; the smoke run takes fewer days.
    const int days = std::clamp(benchRecords(62 * 50) / 50, 1, 62);
    JsonArray resources;
    for (int i = 0; i < 50; ++i)
    {
        JsonObject resource;
        resource.insert(QStringLiteral("kind"), i % 2 ? QStringLiteral("MACHINE") : QStringLiteral("EMPLOYEE"));
        resource.insert(QStringLiteral("id"), QStringLiteral("r%1").arg(i));
        resources.append(JsonValue(std::move(resource)));
    }
    const QDate first(2025, 5, 1);
    JsonObject query;
    query.insert(QStringLiteral("start"), QStringLiteral("2025-05-01 00:00:00"));
    query.insert(QStringLiteral("end"), QString(first.addDays(days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")));
    query.insert(QStringLiteral("resources"), JsonValue(resources));
    return CalendarAvailabilityVo::fromJson(JsonValue(demoCalendarAvailability(JsonValue(query))));
}

QString calendarBenchDic(const QString&, const QString& value) {
    return value;
}

void BM_CalendarAvailabilityViewExpanded(benchmark::State& state) {
    const CalendarAvailabilityVo answer = calendarBenchAnswer();
    size_t intervals = 0;
    for (const auto& r : *answer.resources)
        intervals += r.intervals->size();
    for (auto _ : state) {
        QWidget host;
        auto* view = new CalendarAvailabilityView(answer, true, &calendarBenchDic, &host);
        view->expandAll();
        view->adjustSize();
        benchmark::DoNotOptimize(view->sizeHint());
    }
    state.counters["intervals"] = double(intervals);
}
BENCHMARK(BM_CalendarAvailabilityViewExpanded)->Unit(benchmark::kMillisecond);

void BM_CalendarAvailabilityPlainTextBaseline(benchmark::State& state) {
    const CalendarAvailabilityVo answer = calendarBenchAnswer();
    const CalendarAvailabilityText text = calendar_availability::text(answer, true, &calendarBenchDic);
    for (auto _ : state) {
        QStringList lines = text.header;
        for (const CalendarAvailabilitySection& section : text.resources)
            lines << section.title << section.lines;
        QPlainTextEdit edit;
        edit.setPlainText(lines.join(QLatin1Char('\n')));
        edit.adjustSize();
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
}
BENCHMARK(BM_CalendarAvailabilityPlainTextBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
