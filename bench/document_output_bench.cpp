// A 100-page statement PDF and a 100,000-row spreadsheet export.
// "--smoke" (or TARNO_BENCH_RECORDS, as the smoke runs of `./dev test` set it) runs both on a
// few pages and rows, so that the benchmark cannot rot.
#include "utils/json_reader.h"
#include "utils/print/pdf_dynamic_engine.h"
#include "utils/print/standard_excel_export.h"
#include "utils/template/async_template_parser.h"

#include <benchmark/benchmark.h>
#include <QCoroTask>
#include <QGuiApplication>
#include <cstring>
#include <vector>

namespace {

// Rows of one statement page at 9 pt.
constexpr int documentOutputBenchRowsPerPage = 40;

TemplateValue documentOutputBenchStatement(int rows) {
    TemplateList lines;
    for (int i = 0; i < rows; ++i) {
        TemplateMap line;
        line.insert(QStringLiteral("billNo"), QStringLiteral("AR-2026-%1").arg(i, 6, 10, QLatin1Char('0')));
        line.insert(QStringLiteral("date"),
                    QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        line.insert(QStringLiteral("item"), QStringLiteral("精密齿轮 Φ%1").arg(i % 90 + 10));
        line.insert(QStringLiteral("amount"), Decimal::parse(QStringLiteral("%1.50").arg(i * 3)));
        TemplateMap customer;
        customer.insert(QStringLiteral("name"), QStringLiteral("客户%1").arg(i % 17));
        line.insert(QStringLiteral("customer"), TemplateValue::map(std::move(customer)));
        lines.append(TemplateValue::map(std::move(line)));
    }
    TemplateMap data;
    data.insert(QStringLiteral("companyName"), QStringLiteral("演示机械厂"));
    data.insert(QStringLiteral("customerName"), QStringLiteral("客户甲"));
    data.insert(QStringLiteral("lines"), TemplateValue::list(std::move(lines)));
    return TemplateValue::map(std::move(data));
}

const char* documentOutputBenchTemplate = R"({"pageTitle":"对账单","layout":{"type":"column","children":[
    {"type":"text","content":"客户：{{customerName}}","style":{"bold":true,"fontSize":11}},
    {"type":"divider"},
    {"type":"table","dataKey":"lines","columns":[
        {"header":"序号","serial":true,"weight":1},
        {"header":"单号","field":"billNo","weight":3},
        {"header":"日期","field":"date","weight":2},
        {"header":"物料","field":"item","weight":3,"align":"left"},
        {"header":"客户","field":"customer.name","weight":2},
        {"header":"金额","field":"amount","weight":2,"align":"right"}],
     "footerRows":[{"cells":[{"span":5,"content":"合计"},{"content":"{{customerName}}"}]}]}]}})";

void BM_StatementPdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const TemplateValue data = documentOutputBenchStatement(pages * documentOutputBenchRowsPerPage);
    const JsonValue tmpl = JsonReader::parse(QByteArray(documentOutputBenchTemplate));
    AsyncTemplateParser parser(false);
    int produced = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        PdfDynamicEngine engine(&parser);
        const QByteArray pdf = QCoro::waitFor(engine.generate(tmpl, data, PdfPageFormat::a4(), false));
        produced = engine.pageCount();
        bytes = pdf.size();
    }
    state.counters["pages"] = produced;
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

void BM_Export(benchmark::State& state) {
    const qint64 rowCount = state.range(0);
    TemplateList rows;
    rows.reserve(rowCount);
    for (qint64 i = 0; i < rowCount; ++i) {
        TemplateMap row;
        row.insert(QStringLiteral("code"), QStringLiteral("SO-%1").arg(i));
        row.insert(QStringLiteral("name"), QStringLiteral("物料名称%1号").arg(i % 500));
        row.insert(QStringLiteral("qty"), QStringLiteral("%1.25").arg(i % 1000));
        row.insert(QStringLiteral("count"), i);
        row.insert(QStringLiteral("ratio"), 0.5 + static_cast<double>(i % 7));
        TemplateMap customer;
        customer.insert(QStringLiteral("name"), QStringLiteral("客户%1").arg(i % 31));
        row.insert(QStringLiteral("customer"), TemplateValue::map(std::move(customer)));
        rows.append(TemplateValue::map(std::move(row)));
    }
    const auto column = [](const char* name, const char* prop, const char* type) {
        ExcelExtDetailVo c;
        c.name = QString::fromUtf8(name);
        if (prop)
            c.prop = QString::fromUtf8(prop);
        c.type = QString::fromUtf8(type);
        return c;
    };
    const std::vector<ExcelExtDetailVo> columns{
        column("单号", "code", ""),
        column("物料", "name", ""),
        column("数量", "qty", "decimal"),
        column("件数", "count", ""),
        column("比例", "ratio", ""),
        column("客户", "customer.name", ""),
        column("备注", nullptr, "customer.name ?? code"),
    };
    AsyncTemplateParser parser(false);
    const ExcelPageLoader loader = [&rows](qint64 begin, qint64 size) -> QCoro::Task<TemplateList> {
        co_return rows.mid(begin, size);
    };
    qsizetype bytes = 0;
    for (auto _ : state) {
        ExcelRows table = QCoro::waitFor(StandardExcelExport::collect(columns, loader, {}, {}, &parser));
        const QByteArray xlsx = QCoro::waitFor(StandardExcelExport::encode(std::move(table)));
        bytes = xlsx.size();
    }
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
    benchmark::RegisterBenchmark("BM_StatementPdf", BM_StatementPdf)
        ->Arg(smoke ? 2 : 100)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("BM_Export", BM_Export)
        ->Arg(smoke ? 100 : 100000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
