// A receivable bill whose statement runs to 100 pages: print data, then the statement
// template laid out into an in-memory PDF; beside it a plain QPdfWriter loop of 100 pages of
// one CJK line each, in the same run, and the ratio of the two.
// "--smoke" (or TARNO_BENCH_RECORDS) runs both on 2 pages.
#include "components/common/customer_receivable/customer_receivable_print_data.h"
#include "utils/json_reader.h"
#include "utils/print/pdf_dynamic_engine.h"
#include "utils/template/async_template_parser.h"
#include "utils/template/template_value.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTime>
#include <cstring>
#include <vector>

namespace {

// Statement rows of one A4 page at the template's 9 pt.
constexpr int receivableStatementBenchRowsPerPage = 40;

CustomerReceivableBillVo receivableStatementBenchBill(int lines) {
    CustomerReceivableBillVo bill;
    bill.id = QStringLiteral("bench-bill");
    bill.sts = QStringLiteral("N");
    bill.customerId = QStringLiteral("C1");
    bill.code = QStringLiteral("YS20261217093000");
    bill.receivableDate = QStringLiteral("2026-12-17");
    Decimal send;
    for (int i = 0; i < lines; ++i) {
        CustomerReceivableBillLineVo line;
        line.id = QStringLiteral("L%1").arg(i);
        line.allocationId = QStringLiteral("A%1").arg(i);
        line.allocType = i % 9 == 0 ? QStringLiteral("ROT") : QStringLiteral("CO");
        line.filledDate = QStringLiteral("2026-%1-%2")
                              .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                              .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        line.orderCode = QStringLiteral("SO-%1").arg(i, 6, 10, QLatin1Char('0'));
        line.amount = Decimal::parse(QStringLiteral("%1.125").arg(i % 50 + 1));
        line.unitId = i % 3 == 0 ? QStringLiteral("kg") : QStringLiteral("pc");
        line.singlePrice = Decimal::parse(QStringLiteral("%1.3333").arg(i % 20 + 2));
        line.sourceAmount = *line.amount * *line.singlePrice;
        send += *line.sourceAmount;
        line.memo = QStringLiteral("精密齿轮 Φ%1").arg(i % 90 + 10);
        bill.lines.push_back(std::move(line));
    }
    bill.sendAmount = send;
    bill.returnAmount = Decimal();
    bill.flowAmount = send;
    bill.billDiscountAmount = Decimal();
    bill.receivableAmount = send;
    bill.receivedAmount = Decimal();
    bill.advanceOffsetAmount = Decimal();
    bill.receiptDiscountAmount = Decimal();
    bill.unpaidAmount = send;
    return bill;
}

const char* receivableStatementBenchTemplate =
    R"({"pageTitle":"应收对账单","layout":{"type":"column","children":[
    {"type":"text","content":"{{companyName}} 应收对账单 {{code}}","style":{"bold":true,"fontSize":12}},
    {"type":"text","content":"客户：{{customer}}  打印时间：{{printTimeText}}","style":{"fontSize":9}},
    {"type":"divider"},
    {"type":"table","dataKey":"dataList","columns":[
        {"header":"序号","serial":true,"weight":1},
        {"header":"日期","field":"filledDate","weight":2},
        {"header":"类型","field":"allocTypeText","weight":2},
        {"header":"订单","field":"orderCode","weight":2},
        {"header":"数量","field":"quantityText","weight":2,"align":"right"},
        {"header":"单价","field":"singlePriceText","weight":2,"align":"right"},
        {"header":"金额","field":"sourceAmountText","weight":2,"align":"right"},
        {"header":"备注","field":"memo","weight":3,"align":"left"}],
     "footerRows":[{"cells":[{"span":4,"content":"合计 {{quantitySummaryText}}"},
                             {"span":4,"content":"应收 {{receivableAmountText}}"}]}]}]}})";

QString receivableStatementBenchAllocType(const std::optional<QString>& type) {
    return type == QStringLiteral("ROT") ? QStringLiteral("客户退货") : QStringLiteral("客户发货");
}

QString receivableStatementBenchUnit(const std::optional<QString>& unitId) {
    return unitId == QStringLiteral("kg") ? QStringLiteral("千克") : QStringLiteral("个");
}

// The plain baseline: one CJK line per page.
QByteArray receivableStatementBenchPlainPdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("应收对账单 第%1页").arg(page + 1));
    }
    painter.end();
    return bytes;
}

QByteArray receivableStatementBenchStatementPdf(const CustomerReceivableBillVo& bill, const JsonValue& tmpl,
                                                const AsyncTemplateParser& parser, int* pages) {
    const JsonObject data = buildCustomerReceivablePrintData(
        bill, receivableStatementBenchAllocType, QStringLiteral("演示机械厂"), receivableStatementBenchUnit,
        QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    PdfDynamicEngine engine(&parser);
    QByteArray pdf = QCoro::waitFor(
        engine.generate(tmpl, TemplateValue::fromJson(JsonValue(data)), PdfPageFormat::a4(), false));
    *pages = engine.pageCount();
    return pdf;
}

void BM_ReceivableStatementPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const CustomerReceivableBillVo bill =
        receivableStatementBenchBill(pages * receivableStatementBenchRowsPerPage);
    const JsonValue tmpl = JsonReader::parse(QByteArray(receivableStatementBenchTemplate));
    AsyncTemplateParser parser(false);
    int produced = 0;
    qsizetype bytes = 0;
    QElapsedTimer clock;
    qint64 statementNs = 0;
    qint64 plainNs = 0;
    for (auto _ : state) {
        clock.start();
        bytes = receivableStatementBenchStatementPdf(bill, tmpl, parser, &produced).size();
        statementNs += clock.nsecsElapsed();
        state.PauseTiming();
        clock.start();
        benchmark::DoNotOptimize(receivableStatementBenchPlainPdf(produced));
        plainNs += clock.nsecsElapsed();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = produced;
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
    state.counters["statement_ms"] = static_cast<double>(statementNs) / runs / 1e6;
    state.counters["plain_ms"] = static_cast<double>(plainNs) / runs / 1e6;
    state.counters["ratio"] =
        plainNs > 0 ? static_cast<double>(statementNs) / static_cast<double>(plainNs) : 0;
}

void BM_PlainPdfPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = receivableStatementBenchPlainPdf(pages).size();
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = qEnvironmentVariableIsSet("TARNO_BENCH_RECORDS");
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    QGuiApplication app(count, args.data());
    benchmark::RegisterBenchmark("BM_ReceivableStatementPdf", BM_ReceivableStatementPdf)
        ->Arg(smoke ? 2 : 100)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("BM_PlainPdfPages", BM_PlainPdfPages)
        ->Arg(smoke ? 2 : 100)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
