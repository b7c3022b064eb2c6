// A movement document of 100 pages: the ticked records through the document data and a
// standard template into an in-memory PDF; beside it a plain QPdfWriter loop of 100 pages of
// one CJK line each, in the same run, and the ratio of the two.
// "--smoke" (or TARNO_BENCH_RECORDS) runs both on 2 pages.
#include "model/biz/stock_allocation_vo.h"
#include "utils/json_reader.h"
#include "utils/print/pdf_dynamic_engine.h"
#include "utils/print/standard_pdf_generation.h"
#include "utils/template/async_template_parser.h"
#include "utils/template/template_value.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstring>
#include <vector>

namespace {

// Document rows of one A4 page at the template's 9 pt.
constexpr int allocationDocumentBenchRowsPerPage = 40;

std::vector<StockAllocationVo> allocationDocumentBenchRecords(int rows) {
    std::vector<StockAllocationVo> out;
    for (int i = 0; i < rows; ++i) {
        StockAllocationVo a;
        a.id = QStringLiteral("A%1").arg(i);
        a.sts = QStringLiteral("Y");
        a.allocType = QStringLiteral("RG");
        a.supplierId = QStringLiteral("S1");
        a.filledDate = QStringLiteral("2026-12-17");
        a.createUserId = QStringLiteral("u1");
        a.serialNumber = QStringLiteral("RG2612%1").arg(i, 5, 10, QLatin1Char('0'));
        a.batchCode = QStringLiteral("B%1").arg(i % 30);
        a.number = Decimal::parse(QStringLiteral("%1.125").arg(i % 50 + 1));
        a.unitId = QStringLiteral("u-pcs");
        a.singlePrice = Decimal::parse(QStringLiteral("%1.3333").arg(i % 20 + 2));
        a.totalPrice = *a.number * *a.singlePrice;
        a.memo = QStringLiteral("圆钢 Φ%1 入库").arg(i % 90 + 10);
        out.push_back(std::move(a));
    }
    return out;
}

const char* allocationDocumentBenchTemplate =
    R"({"pageTitle":"采购入库单","layout":{"type":"column","children":[
    {"type":"text","content":"{{companyName}} 采购入库单","style":{"bold":true,"fontSize":12}},
    {"type":"text","content":"供应商：{{partner}}  日期：{{filledDate}}","style":{"fontSize":9}},
    {"type":"divider"},
    {"type":"table","dataKey":"dataList","columns":[
        {"header":"序号","serial":true,"weight":1},
        {"header":"流水号","field":"serialNumber","weight":3},
        {"header":"批次号","field":"batchCode","weight":2},
        {"header":"数量","field":"number","weight":2,"align":"right"},
        {"header":"单价","field":"singlePrice","weight":2,"align":"right"},
        {"header":"金额","field":"totalPrice","weight":2,"align":"right"},
        {"header":"备注","field":"memo","weight":3,"align":"left"}]}]}})";

QByteArray allocationDocumentBenchPlainPdf(int pages) {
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
        painter.drawText(QPointF(200, 400), QStringLiteral("采购入库单 第%1页").arg(page + 1));
    }
    painter.end();
    return bytes;
}

QByteArray allocationDocumentBenchPdf(const std::vector<StockAllocationVo>& records, const JsonValue& tmpl,
                                      const AsyncTemplateParser& parser, int* pages) {
    const TemplateValue data = StandardPdfGeneration::allocationData(records, QStringLiteral("演示机械厂"));
    PdfDynamicEngine engine(&parser);
    QByteArray pdf = QCoro::waitFor(engine.generate(tmpl, data, PdfPageFormat::a4(), false));
    *pages = engine.pageCount();
    return pdf;
}

void BM_AllocationDocumentPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::vector<StockAllocationVo> records =
        allocationDocumentBenchRecords(pages * allocationDocumentBenchRowsPerPage);
    const JsonValue tmpl = JsonReader::parse(QByteArray(allocationDocumentBenchTemplate));
    AsyncTemplateParser parser(false);
    int produced = 0;
    qsizetype bytes = 0;
    QElapsedTimer clock;
    qint64 documentNs = 0;
    qint64 plainNs = 0;
    for (auto _ : state) {
        clock.start();
        bytes = allocationDocumentBenchPdf(records, tmpl, parser, &produced).size();
        documentNs += clock.nsecsElapsed();
        state.PauseTiming();
        clock.start();
        benchmark::DoNotOptimize(allocationDocumentBenchPlainPdf(produced));
        plainNs += clock.nsecsElapsed();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = produced;
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
    state.counters["document_ms"] = static_cast<double>(documentNs) / runs / 1e6;
    state.counters["plain_ms"] = static_cast<double>(plainNs) / runs / 1e6;
    state.counters["ratio"] = plainNs > 0 ? static_cast<double>(documentNs) / static_cast<double>(plainNs) : 0;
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
    benchmark::RegisterBenchmark("BM_AllocationDocumentPdf", BM_AllocationDocumentPdf)
        ->Arg(smoke ? 2 : 100)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
