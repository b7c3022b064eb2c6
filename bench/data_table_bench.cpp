// Scrolling a data table page of 10,000 rows, and an export of 100,000 records through the
// list endpoint (paging, columns, workbook, file). TARNO_BENCH_RECORDS runs both small.
#include "bench_size.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/excel/excel_export_dialog.h"
#include "dao/app_dio.h"
#include "fake_mes_server.h"
#include "utils/app_clock.h"
#include "utils/app_scope.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <exception>
#include <optional>

namespace {

void dataTableBenchSpin(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

template <class T>
T dataTableBenchAwait(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    dataTableBenchSpin([&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

void dataTableBenchAwaitVoid(QCoro::Task<> task) {
    auto wrapped = [&]() -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    dataTableBenchAwait(wrapped());
}

JsonObject dataTableBenchRecord(qint64 i) {
    return JsonObject{{QStringLiteral("code"), QStringLiteral("SO-%1").arg(i)},
                      {QStringLiteral("name"), QStringLiteral("物料名称%1号").arg(i % 500)},
                      {QStringLiteral("amount"), QStringLiteral("%1.25").arg(i % 1000)},
                      {QStringLiteral("count"), i},
                      {QStringLiteral("customer"),
                       JsonObject{{QStringLiteral("name"), QStringLiteral("客户%1").arg(i % 31)}}},
                      {QStringLiteral("createDate"),
                       QStringLiteral("2026-12-%1 08:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}};
}

// One page of 10,000 rows on screen: the time of one repaint after each scroll step.
void BM_TableScrollRepaint(benchmark::State& state) {
    const int rows = benchRecords(10'000);
    std::vector<JsonObject> records;
    records.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        records.push_back(dataTableBenchRecord(i));
    DataPageLoader loader = [&records](std::shared_ptr<SearchDataHolder>,
                                       CommonPage page) -> QCoro::Task<std::optional<CommonPage>> {
        page.dataList = records;
        page.total = static_cast<qint64>(records.size());
        co_return page;
    };
    DataRowsBuilder builder = [](BasicDataSourceAsync&, const std::vector<JsonObject>& list) {
        QList<DataTableRow> out;
        out.reserve(static_cast<qsizetype>(list.size()));
        for (const JsonObject& r : list)
            out.append(
                DataTableRow{r,
                             {r.value(u"code").toString(), r.value(u"name").toString(),
                              r.value(u"amount").toString(), r.value(u"count").toNumber().text(),
                              r.value(u"customer")[u"name"].toString(), r.value(u"createDate").toString()}});
        return out;
    };
    BasicDataSourceAsync source(true, QString(), builder, SearchDataHolder::create(), loader);
    BasicDataTableConfig config;
    config.source = &source;
    for (const char* label : {"单号", "物料", "数量", "件数", "客户", "日期"})
        config.columns.append(DataColumn{QString::fromUtf8(label), 0, false, {}, {}});
    config.dataRowHeight = 35;
    BasicDataTable table(config, AppClock::system());
    table.resize(1400, 900);
    table.show();
    table.setRowsPerPage(rows);
    dataTableBenchSpin([&] {
        return source.state() == BasicDataSourceAsync::LoadState::data && source.rows().size() == rows;
    });
    QScrollBar* bar = table.view()->verticalScrollBar();
    QElapsedTimer timer;
    qint64 worstNs = 0;
    QPixmap frame(table.view()->viewport()->size());
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        timer.start();
        // Paints every visible cell now, as a frame after a scroll would.
        table.view()->viewport()->render(&frame);
        worstNs = std::max(worstNs, timer.nsecsElapsed());
    }
    state.counters["worst_ms"] = static_cast<double>(worstNs) / 1e6;
    state.counters["rows"] = rows;
}

// The export dialog's whole run over the fixture server: 5000-record pages, columns, workbook.
void BM_ExportThroughTheList(benchmark::State& state) {
    const qint64 total = benchRecords(100'000);
    FakeMesServer server;
    QList<QByteArray> pages;
    for (qint64 begin = 0; begin <= total; begin += 5000) {
        JsonArray list;
        for (qint64 i = begin; i < std::min(total, begin + 5000); ++i)
            list.append(JsonValue(dataTableBenchRecord(i)));
        pages.append(JsonWriter::writeUtf8(JsonValue(
            JsonObject{{QStringLiteral("dataList"), JsonValue(list)}, {QStringLiteral("total"), total}})));
    }
    server.route(QStringLiteral("biz/order/r/list.ajax"), [pages](const RecordedRequest& r) {
        const qint64 begin = r.json()[u"begin"].isNumber() ? r.json()[u"begin"].toNumber().toInt() : 0;
        return FakeReply::text(200, pages.value(begin / 5000), "application/json;charset=UTF-8");
    });
    auto column = [](qint64 id, const char* name, const char* prop, const char* type) {
        return JsonValue(JsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("excelId"), 101},
                                    {QStringLiteral("name"), QString::fromUtf8(name)},
                                    {QStringLiteral("prop"), QString::fromUtf8(prop)},
                                    {QStringLiteral("type"), QString::fromUtf8(type)},
                                    {QStringLiteral("orderby"), id}});
    };
    server.routeJson(
        QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do"),
        JsonValue(JsonObject{
            {QStringLiteral("id"), 101},
            {QStringLiteral("name"), QStringLiteral("订单")},
            {QStringLiteral("mode"), 1},
            {QStringLiteral("url"), QStringLiteral("x.do")},
            {QStringLiteral("excelExtList"),
             JsonArray{column(1, "单号", "code", ""), column(2, "物料", "name", ""),
                       column(3, "数量", "amount", "decimal"), column(4, "件数", "count", ""),
                       column(5, "客户", "customer.name", ""), column(6, "日期", "createDate", "")}}}));
    AppDio::Config config;
    config.baseUrl = server.baseUrl();
    config.clientInstanceId = QStringLiteral("2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
    config.errorNotice = [](const QString&) {};
    config.sessionOver = [] {};
    AppDio dio(std::move(config));
    AppDio::setInstanceForTesting(&dio);
    QTemporaryDir dir;
    ExcelFileDialogs dialogs;
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    dialogs.chooseSavePath = [path](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> chosen = path;
        co_return chosen;
    };
    ExcelExportDialog dialog(101, total, QStringLiteral("biz/order/r/list.ajax"), SearchDataHolder::create(),
                             {}, dialogs);
    dataTableBenchSpin([&] { return dialog.excelDetailVo().has_value(); });
    for (auto _ : state)
        dataTableBenchAwaitVoid(dialog.exportToFile());
    AppDio::setInstanceForTesting(nullptr);
    if (!QFileInfo::exists(path))
        state.SkipWithError("no workbook written");
    state.counters["rows"] = static_cast<double>(total);
}

// The workbook alone, for comparison with the whole export: 100,000 rows of six cells.
void BM_ExportWorkbookOnly(benchmark::State& state) {
    const qint64 total = benchRecords(100'000);
    ExcelRows rows;
    rows.reserve(total + 1);
    rows.append(ExcelRow{QStringLiteral("单号"), QStringLiteral("物料"), QStringLiteral("数量"),
                         QStringLiteral("件数"), QStringLiteral("客户"), QStringLiteral("日期")});
    for (qint64 i = 0; i < total; ++i)
        rows.append(ExcelRow{QStringLiteral("SO-%1").arg(i), QStringLiteral("物料名称%1号").arg(i % 500),
                             Decimal::parse(QStringLiteral("%1.25").arg(i % 1000)), i,
                             QStringLiteral("客户%1").arg(i % 31), QStringLiteral("2026-12-01 08:00:00")});
    for (auto _ : state)
        benchmark::DoNotOptimize(dataTableBenchAwait(StandardExcelExport::encode(rows)));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppScope scope;
    AppScope::Installation installation(scope);
    benchmark::RegisterBenchmark("BM_TableScrollRepaint", BM_TableScrollRepaint)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ExportThroughTheList", BM_ExportThroughTheList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(qEnvironmentVariableIsSet("TARNO_BENCH_RECORDS") ? 1 : 3);
    benchmark::RegisterBenchmark("BM_ExportWorkbookOnly", BM_ExportWorkbookOnly)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
