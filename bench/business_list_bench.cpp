// The stock list and the order list (with four custom-property columns) over 100,000 rows
// built by their own row builders from JSON records, in their own table at 1600 × 900: one
// viewport scrolled per iteration and repainted offscreen (median and worst reported). The
// baseline in the same run is a QTableView of the same size over a minimal model returning
// precomputed strings for the same columns. TARNO_BENCH_RECORDS runs all small.
#include "bench_app_world.h"
#include "bench_size.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "pages/desktop/order/order_list_page.h"
#include "pages/desktop/stock/stock_list_page.h"
#include "utils/app_clock.h"
#include "utils/app_scope.h"
#include "utils/json_writer.h"

#include <benchmark/benchmark.h>
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

JsonObject businessListStock(int i) {
    return JsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
                      {QStringLiteral("name"), QStringLiteral("节点%1").arg(i % 700)},
                      {QStringLiteral("partName"), QStringLiteral("左件")},
                      {QStringLiteral("type"), i % 3 == 0 ? QStringLiteral("Purchase") : QStringLiteral("Production")},
                      {QStringLiteral("itemIds"), JsonArray{JsonValue(QStringLiteral("i%1").arg(i % 50))}},
                      {QStringLiteral("itemId"), QStringLiteral("i%1").arg(i % 50)},
                      {QStringLiteral("unitId"), QStringLiteral("u-pcs")},
                      {QStringLiteral("managedAreaId"), QStringLiteral("a1")},
                      {QStringLiteral("stockAmount"), QString::number(i % 500)},
                      {QStringLiteral("availableStockAmount"), QString::number(i % 500 + 3)},
                      {QStringLiteral("badAmount"), QString::number(i % 7)},
                      {QStringLiteral("needAmount"), QString::number(i % 90)},
                      {QStringLiteral("inTransitAmount"), QString::number(i % 11)}};
}

JsonObject businessListOrder(int i) {
    JsonObject props;
    for (int p = 0; p < 4; ++p)
        props.insert(QStringLiteral("p%1").arg(p), QStringLiteral("属性%1-%2").arg(p).arg(i % 13));
    return JsonObject{{QStringLiteral("id"), QStringLiteral("o%1").arg(i)},
                      {QStringLiteral("code"), QStringLiteral("SO-%1").arg(i, 6, 10, QLatin1Char('0'))},
                      {QStringLiteral("sts"), i % 4 == 0 ? QStringLiteral("U") : QStringLiteral("Y")},
                      {QStringLiteral("itemId"), QStringLiteral("i%1").arg(i % 50)},
                      {QStringLiteral("customerId"), QStringLiteral("c%1").arg(i % 20)},
                      {QStringLiteral("unitId"), QStringLiteral("u-pcs")},
                      {QStringLiteral("realAmount"), QString::number(i % 300 + 10)},
                      {QStringLiteral("actualAmount"), QString::number(i % 200)},
                      {QStringLiteral("singlePrice"), QStringLiteral("12.5")},
                      {QStringLiteral("publishDate"), QStringLiteral("2026-12-01")},
                      {QStringLiteral("finishDate"), QStringLiteral("2026-12-30")},
                      {QStringLiteral("processMemo"), QStringLiteral("抛光")},
                      {QStringLiteral("customizeProps"), props}};
}

QByteArray businessListReply(int rows, JsonObject (*record)(int)) {
    JsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(JsonValue(record(i)));
    return JsonWriter::writeUtf8(JsonValue(
        JsonObject{{QStringLiteral("dataList"), JsonValue(std::move(list))}, {QStringLiteral("total"), rows}}));
}

JsonObject businessListUser() {
    JsonArray props;
    for (int p = 0; p < 4; ++p)
        props.append(JsonValue(JsonObject{{QStringLiteral("location"), QStringLiteral("order_content")},
                                          {QStringLiteral("vname"), QStringLiteral("属性%1").arg(p)},
                                          {QStringLiteral("prop"), QStringLiteral("p%1").arg(p)},
                                          {QStringLiteral("propType"), QStringLiteral("text")},
                                          {QStringLiteral("required"), false},
                                          {QStringLiteral("search"), false},
                                          {QStringLiteral("form"), false},
                                          {QStringLiteral("list"), true},
                                          {QStringLiteral("listWidth"), 120}}));
    JsonArray rights;
    for (const char* r : {"biz_stock_r", "biz_order_r", "biz_order_price_r"})
        rights.append(JsonValue(QString::fromLatin1(r)));
    return JsonObject{{QStringLiteral("id"), QStringLiteral("u-1")},
                      {QStringLiteral("name"), QStringLiteral("张三")},
                      {QStringLiteral("resources"), JsonValue(std::move(rights))},
                      {QStringLiteral("tenantId"), 101},
                      {QStringLiteral("tenantModel"), JsonObject{{QStringLiteral("id"), 101}}},
                      {QStringLiteral("tenantList"), JsonArray{JsonValue(JsonObject{{QStringLiteral("id"), 101}})}},
                      {QStringLiteral("customizePropMap"),
                       JsonObject{{QStringLiteral("order_content"), JsonValue(std::move(props))}}}};
}

void businessListReport(benchmark::State& state, std::vector<qint64> samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    state.counters["median_ms"] = double(samples[samples.size() / 2]) / 1e6;
    state.counters["worst_ms"] = double(samples.back()) / 1e6;
}

// One viewport down per iteration (back to the top at the end), then a full repaint.
void businessListScroll(benchmark::State& state, QTableView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    QPixmap frame(view->viewport()->size());
    std::vector<qint64> samples;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QCoreApplication::sendPostedEvents();
        view->viewport()->render(&frame);
        samples.push_back(timer.nsecsElapsed());
    }
    state.counters["rows"] = view->model()->rowCount();
    businessListReport(state, std::move(samples));
}

template <class Page>
void businessListPage(benchmark::State& state, const std::function<Page*(BlocProvider&)>& make) {
    const int rows = benchRecords(100'000);
    const QByteArray stocks = businessListReply(rows, &businessListStock);
    const QByteArray orders = businessListReply(rows, &businessListOrder);
    BenchAppWorld world(businessListUser(), [&](FakeMesServer& server) {
        for (const auto& [path, body] : {std::pair{"biz/stock/r/list.ajax", stocks}, std::pair{"biz/order/r/list.ajax", orders}})
            server.route(QString::fromLatin1(path), [body = body](const RecordedRequest&) {
                return FakeReply::text(200, body, "application/json;charset=UTF-8");
            });
    });
    std::unique_ptr<Page> page(make(*world.provider));
    page->resize(1600, 900);
    page->show();
    page->table()->setRowsPerPage(rows);
    benchSpin([&] { return page->dataSource()->rows().size() == rows; });
    benchSpin([] { return true; });
    state.counters["columns"] = page->table()->view()->model()->columnCount();
    businessListScroll(state, page->table()->view());
}

void BM_StockListScroll(benchmark::State& state) {
    businessListPage<StockListPage>(
        state, [](BlocProvider& p) { return new StockListPage(p, AppClock::system()); });
}

void BM_OrderListScroll(benchmark::State& state) {
    businessListPage<OrderListPage>(
        state, [](BlocProvider& p) { return new OrderListPage(p, AppClock::system()); });
}

class BusinessListPlainModel : public QAbstractTableModel {
public:
    BusinessListPlainModel(int rows, int columns) : _columns(columns) {
        _cells.reserve(std::size_t(rows) * std::size_t(columns));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                _cells.push_back(QStringLiteral("单元%1-%2").arg(r % 997).arg(c));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(_cells.size() / std::size_t(_columns));
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _columns; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(_cells[std::size_t(index.row() * _columns + index.column())])
                                       : QVariant();
    }

private:
    int _columns;
    std::vector<QString> _cells;
};

void businessListBaseline(benchmark::State& state, int columns) {
    BusinessListPlainModel model(benchRecords(100'000), columns);
    QTableView view;
    view.setModel(&model);
    view.resize(1600, 900);
    view.show();
    benchSpin([] { return true; });
    businessListScroll(state, &view);
}

void BM_BaselineStockColumns(benchmark::State& state) {
    businessListBaseline(state, int(stock_list::columnLabels().size()));
}

void BM_BaselineOrderColumns(benchmark::State& state) {
    // As many columns as the order list shows with its four custom properties (its run
    // reports the count).
    businessListBaseline(state, 18);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppScope scope;
    AppScope::Installation installation(scope);
    for (auto [name, run] : {std::pair{"BM_StockListScroll", &BM_StockListScroll},
                             std::pair{"BM_BaselineStockColumns", &BM_BaselineStockColumns},
                             std::pair{"BM_OrderListScroll", &BM_OrderListScroll},
                             std::pair{"BM_BaselineOrderColumns", &BM_BaselineOrderColumns}})
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(
            qEnvironmentVariableIsSet("TARNO_BENCH_RECORDS") ? 3 : 60);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
