// The receivable dialog at 1680 × 820 with 5,000 lines over 250 days: one line ticked or
// unticked (totals included) and the dialog repainted offscreen; the receipt dialog over 500
// bills: one more bill selected (totals and split) and repainted. Baseline in the same run:
// a QTableView of the same size over a minimal model of the same precomputed rows, one row
// changed and repainted. TARNO_BENCH_RECORDS runs all small.
#include "app/components/common/customer_receivable/scripted_customer_receivable_dao.h"
#include "bench_app_world.h"
#include "bench_size.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "components/desktop/customer_receivable/customer_receipt_dialog.h"
#include "components/desktop/customer_receivable/customer_receivable_dialog.h"
#include "model/biz/customer_finance_vo.h"
#include "state/dictionary_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_scope.h"

#include <benchmark/benchmark.h>
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace {

int receivableBenchLines() {
    return benchRecords(5000);
}

QDate receivableBenchDay(int i) {
    return QDate(2026, 12, 18).addDays(-(i % 250));
}

JsonValue receivableBenchLine(int i) {
    const QString type = i % 17 == 0 ? QStringLiteral("ROT") : QStringLiteral("CO");
    return JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("L%1").arg(i)},
                                {QStringLiteral("allocationId"), QStringLiteral("AL%1").arg(i)},
                                {QStringLiteral("serialNumber"), QStringLiteral("CO-%1").arg(i, 6, 10, QLatin1Char('0'))},
                                {QStringLiteral("customerId"), QStringLiteral("C1")},
                                {QStringLiteral("allocType"), type},
                                {QStringLiteral("filledDate"), receivableBenchDay(i).toString(Qt::ISODate)},
                                {QStringLiteral("amount"), QString::number(i % 40 + 1)},
                                {QStringLiteral("singlePrice"), QStringLiteral("12.5")},
                                {QStringLiteral("sourceAmount"), QStringLiteral("%1.50").arg(i % 900 + 10)},
                                {QStringLiteral("settlementEligible"), true},
                                {QStringLiteral("pricingPending"), false},
                                {QStringLiteral("hasPricePermission"), true}});
}

// The same rows as plain text, for the baseline.
class ReceivableBenchModel : public QAbstractTableModel {
public:
    explicit ReceivableBenchModel(int rows) {
        for (int i = 0; i < rows; ++i)
            _rows.push_back({QString(), QStringLiteral("CO-%1").arg(i, 6, 10, QLatin1Char('0')),
                             receivableBenchDay(i).toString(Qt::ISODate),
                             i % 17 == 0 ? QStringLiteral("退货") : QStringLiteral("发货"),
                             QString::number(i % 40 + 1), QStringLiteral("12.5"),
                             QStringLiteral("%1.50").arg(i % 900 + 10)});
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::CheckStateRole && index.column() == 0)
            return _checked.contains(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role != Qt::DisplayRole)
            return {};
        return _rows[std::size_t(index.row())][std::size_t(index.column())];
    }
    void toggle(int row) {
        if (!_checked.remove(row))
            _checked.insert(row);
        Q_EMIT dataChanged(index(row, 0), index(row, 6));
    }

private:
    std::vector<std::vector<QString>> _rows;
    QSet<int> _checked;
};

void receivableBenchReport(benchmark::State& state, std::vector<qint64>& samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    state.counters["median_ms"] = double(samples[samples.size() / 2]) / 1e6;
    state.counters["worst_ms"] = double(samples.back()) / 1e6;
}

// A signed-in user of tenant 101 who may see amounts.
JsonObject receivableBenchUser() {
    return JsonObject{{QStringLiteral("id"), QStringLiteral("u-1")},
                      {QStringLiteral("name"), QStringLiteral("张三")},
                      {QStringLiteral("resources"), JsonArray{JsonValue("biz_customer_receivable_r"),
                                                              JsonValue("biz_customer_receivable_w"),
                                                              JsonValue("biz_order_price_r")}},
                      {QStringLiteral("tenantId"), 101},
                      {QStringLiteral("tenantModel"), JsonObject{{QStringLiteral("id"), 101}}},
                      {QStringLiteral("tenantList"), JsonArray{JsonValue(JsonObject{{QStringLiteral("id"), 101}})}}};
}

void BM_ReceivableDialogToggleLine(benchmark::State& state) {
    BenchAppWorld world(receivableBenchUser());
    const int lines = receivableBenchLines();
    auto dao = std::make_shared<ScriptedCustomerReceivableDao>();
    JsonArray all;
    for (int i = 0; i < lines; ++i)
        all.append(receivableBenchLine(i));
    dao->answer = [all](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method == u"loadSourceLines")
            return JsonValue(all);
        return JsonValue(JsonArray());
    };
    AppClock& clock = AppClock::system();
    DictionaryBLoC dictionaries;
    const QString start = QDate(2026, 12, 18).addDays(-249).toString(Qt::ISODate);
    CustomerReceivableDialog dialog(QStringLiteral("C1"), start, QStringLiteral("2026-12-18"), dao, clock, nullptr,
                                    &dictionaries);
    dialog.resize(1680, 820);
    dialog.show();
    benchSpin([&] { return !dialog.loading(); });
    QPixmap frame(dialog.size());
    std::vector<qint64> samples;
    QElapsedTimer timer;
    int i = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("AL%1").arg(i % lines);
        const bool on = (i / lines) % 2 == 0;
        ++i;
        timer.start();
        dialog.setLineSelected(id, on);
        dialog.render(&frame);
        samples.push_back(timer.nsecsElapsed());
    }
    state.counters["lines"] = lines;
    state.counters["selected"] = double(dialog.draft().selectedAllocationIds().size());
    receivableBenchReport(state, samples);
}

void BM_ReceiptDialogSelectBill(benchmark::State& state) {
    BenchAppWorld world(receivableBenchUser());
    const int count = std::max(2, benchRecords(5000) / 10);
    std::vector<CustomerReceivableBillVo> bills;
    for (int i = 0; i < count; ++i) {
        CustomerReceivableBillVo bill;
        bill.id = QStringLiteral("B%1").arg(i);
        bill.sts = QStringLiteral("N");
        bill.customerId = QStringLiteral("C1");
        bill.code = QStringLiteral("YS-%1").arg(i, 5, 10, QLatin1Char('0'));
        bill.receivableDate = receivableBenchDay(i).toString(Qt::ISODate);
        for (auto* amount : {&bill.sendAmount, &bill.returnAmount, &bill.flowAmount, &bill.billDiscountAmount,
                             &bill.receivedAmount, &bill.advanceOffsetAmount, &bill.receiptDiscountAmount})
            *amount = Decimal();
        bill.receivableAmount = Decimal::parse(QStringLiteral("%1.25").arg(i % 700 + 50));
        bill.unpaidAmount = bill.receivableAmount;
        bills.push_back(bill);
    }
    AppClock& clock = AppClock::system();
    DictionaryBLoC dictionaries;
    CustomerReceiptDialog dialog(
        QStringLiteral("C1"), bills, Decimal::parse(u"1000"),
        [](CustomerReceiptCreateRequest) -> QCoro::Task<bool> { co_return false; }, clock, nullptr, &dictionaries);
    dialog.resize(1680, 820);
    dialog.show();
    benchSpin([] { return true; });
    QPixmap frame(dialog.size());
    std::vector<qint64> samples;
    QElapsedTimer timer;
    int i = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("B%1").arg(i % count);
        const bool on = (i / count) % 2 == 0;
        ++i;
        timer.start();
        dialog.setBillSelected(id, on);
        dialog.render(&frame);
        samples.push_back(timer.nsecsElapsed());
    }
    state.counters["bills"] = count;
    receivableBenchReport(state, samples);
}

void receivableBenchBaseline(benchmark::State& state, int rows) {
    ReceivableBenchModel model(rows);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(36);
    view.resize(1680, 820);
    view.show();
    benchSpin([] { return true; });
    QPixmap frame(view.size());
    std::vector<qint64> samples;
    QElapsedTimer timer;
    int i = 0;
    for (auto _ : state) {
        timer.start();
        model.toggle(i++ % std::min(rows, 20));
        view.render(&frame);
        samples.push_back(timer.nsecsElapsed());
    }
    state.counters["rows"] = rows;
    receivableBenchReport(state, samples);
}

void BM_BaselineTableToggleLine(benchmark::State& state) {
    receivableBenchBaseline(state, receivableBenchLines());
}

void BM_BaselineTableSelectBill(benchmark::State& state) {
    receivableBenchBaseline(state, std::max(2, benchRecords(5000) / 10));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppScope scope;
    AppScope::Installation installation(scope);
    benchmark::RegisterBenchmark("BM_ReceivableDialogToggleLine", BM_ReceivableDialogToggleLine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BaselineTableToggleLine", BM_BaselineTableToggleLine)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReceiptDialogSelectBill", BM_ReceiptDialogSelectBill)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BaselineTableSelectBill", BM_BaselineTableSelectBill)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
