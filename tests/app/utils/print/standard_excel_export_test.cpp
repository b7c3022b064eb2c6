#include "utils/print/standard_excel_export.h"
#include "app/utils/template/fake_template_host.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/print/excel_detail_vo.h"
#include "utils/print/excel_generation.h"
#include "utils/print/ordinary_excel_profiles.h"
#include "utils/template/template_functions.h"
#include "xlsx_test_reader.h"

#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

ExcelExtDetailVo exportColumn(const char* name, std::optional<const char*> prop, const char* type = "") {
    ExcelExtDetailVo c;
    c.name = QString::fromUtf8(name);
    if (prop)
        c.prop = QString::fromUtf8(*prop);
    c.type = QString::fromUtf8(type);
    return c;
}

TemplateValue exportRow(const char* json) {
    return TemplateValue::fromJson(JsonReader::parse(QByteArray(json)));
}

// A loader over a fixed list that records every page it was asked for.
struct ExportFakePages {
    TemplateList rows;
    QList<std::pair<qint64, qint64>> requests;

    ExcelPageLoader loader() {
        return [this](qint64 begin, qint64 size) -> QCoro::Task<TemplateList> {
            requests.append({begin, size});
            co_return rows.mid(begin, size);
        };
    }
};

TEST(StandardExcelExport, PagesUntilAShortPage) {
    const std::pair<int, int> cases[] = {{0, 1}, {4999, 1}, {5000, 2}, {10001, 3}};
    for (const auto& [count, pages] : cases) {
        SCOPED_TRACE(count);
        ExportFakePages source;
        for (int i = 0; i < count; ++i)
            source.rows.append(exportRow(R"({"v":1})"));
        const ExcelRows rows =
            awaitTask(StandardExcelExport::collect({exportColumn("值", "v")}, source.loader()));
        EXPECT_EQ(rows.size(), count + 1);
        ASSERT_EQ(source.requests.size(), pages);
        EXPECT_EQ(source.requests.last(), std::make_pair(qint64(5000) * (pages - 1), qint64(5000)));
    }
    EXPECT_THROW(awaitTask(StandardExcelExport::collect({}, ExportFakePages().loader())), ArgumentError);
}

TEST(StandardExcelExport, ReadsPathsDecimalsCustomPropsAndExpressions) {
    auto host = std::make_shared<FakeTemplateHost>();
    host->addUnit(QStringLiteral("pcs"), QStringLiteral("个"));
    host->addUnit(QStringLiteral("box"), QStringLiteral("箱"), QStringLiteral("pcs"), Decimal(12));
    ExportFakePages source;
    source.rows = {
        exportRow(R"({"colour":"blue","customizeProps":{"colour":"red","extra":"e"},"customer":{"name":"甲"},
                          "amount":"1.50","qty":"30","unitId":"box"})"),
        exportRow(R"({"customer":"散客","amount":null,"qty":"6","unitId":"pcs"})")};
    const std::vector<ExcelExtDetailVo> columns{
        exportColumn("颜色", "colour"),
        exportColumn("扩展", "extra"),
        exportColumn("客户", "customer.name"),
        exportColumn("金额", "amount", "decimal"),
        exportColumn("数量", std::nullopt, "amountUnit(qty, unitId, true, 2)"),
        exportColumn("空", std::nullopt, "")};
    const auto parser = ordinaryExcelParser(host);
    const ExcelRows rows =
        awaitTask(StandardExcelExport::collect(columns, source.loader(), {}, {}, parser.get()));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(std::get<QString>(rows[0][0]), QStringLiteral("颜色"));
    EXPECT_EQ(std::get<QString>(rows[1][0]), QStringLiteral("red"));
    EXPECT_EQ(std::get<QString>(rows[1][1]), QStringLiteral("e"));
    EXPECT_EQ(std::get<QString>(rows[1][2]), QStringLiteral("甲"));
    EXPECT_EQ(std::get<Decimal>(rows[1][3]), Decimal::parse(u"1.5"));
    EXPECT_EQ(std::get<QString>(rows[1][4]), QStringLiteral("2.5箱(12个)"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[1][5]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[2][2]));  // a text has no "name"
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[2][3]));
    // Merging the custom properties leaves the loader's own rows as they were.
    const TemplateMapPtr loaded = source.rows[0].mapPtr();
    const TemplateValue colour = loaded->value(QStringLiteral("colour"));
    ASSERT_TRUE(colour.text());
    EXPECT_EQ(*colour.text(), QStringLiteral("blue"));
    EXPECT_TRUE(loaded->contains(QStringLiteral("customizeProps")));
    EXPECT_FALSE(loaded->contains(QStringLiteral("extra")));

    // A non-decimal text in a decimal exportColumn and a strict evaluator's failure end the export.
    source.rows = {exportRow(R"({"amount":"abc"})")};
    EXPECT_THROW(
        awaitTask(StandardExcelExport::collect({exportColumn("金额", "amount", "decimal")}, source.loader())),
        FormatException);
    source.rows = {exportRow(R"({"qty":"1"})")};
    EXPECT_THROW(awaitTask(StandardExcelExport::collect(
                     {exportColumn("数量", std::nullopt, "numberUnit(qty, unitId)")}, source.loader(), {}, {},
                     parser.get())),
                 StateError);
}

TEST(StandardExcelExport, CurrencyChecksAndTransformerFailuresStopTheExport) {
    ExportFakePages source;
    source.rows = {exportRow(R"({"v":1})"), exportRow(R"({"v":2})")};
    int checks = 0;
    const ExcelCurrencyCheck check = [&checks]() -> QCoro::Task<> {
        if (++checks == 4)
            throw StateError(QStringLiteral("tenant changed"));
        co_return;
    };
    try {
        awaitTask(StandardExcelExport::collect({exportColumn("v", "v")}, source.loader(), {}, check));
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("tenant changed"));
    }
    const ExcelRowTransformer failing = [](TemplateMapPtr) -> QCoro::Task<TemplateMapPtr> {
        throw ArgumentError(QStringLiteral("Unknown ordinary exporter"));
        co_return TemplateMapPtr();
    };
    EXPECT_THROW(awaitTask(StandardExcelExport::collect({exportColumn("v", "v")}, source.loader(), failing)),
                 ArgumentError);
}

// The streamed workbook equals the one built from all rows at once, and each page reaches
// the writer before the next page is asked for.
TEST(StandardExcelExport, WritesEachPageWhileTheNextLoads) {
    const std::vector<ExcelExtDetailVo> columns = {exportColumn("单号", "code"),
                                                   exportColumn("客户", "customer.name"),
                                                   exportColumn("数量", "amount", "decimal")};
    for (const int count : {0, 4999, 5000, 12001}) {
        SCOPED_TRACE(count);
        ExportFakePages source;
        for (int i = 0; i < count; ++i)
            source.rows.append(
                exportRow(QStringLiteral(R"({"code":"SO-%1","customer":{"name":"客户%2"},"amount":"%3.5"})")
                              .arg(i)
                              .arg(i % 7)
                              .arg(i)
                              .toUtf8()
                              .constData()));
        QStringList events;
        ExcelPageLoader inner = source.loader();
        ExcelPageLoader loader = [&events, inner](qint64 begin, qint64 size) -> QCoro::Task<TemplateList> {
            events.append(QStringLiteral("load %1").arg(begin));
            QCoro::Task<TemplateList> loading = inner(begin, size);
            co_return co_await std::move(loading);
        };
        ExcelRowSink sink = [&events](ExcelRows rows) {
            events.append(QStringLiteral("rows %1").arg(rows.size()));
        };
        EXPECT_EQ(awaitTask(StandardExcelExport::stream(columns, loader, sink)), count);
        QStringList expected{QStringLiteral("rows 1")};
        for (int begin = 0; begin <= count; begin += 5000)
            expected << QStringLiteral("load %1").arg(begin)
                     << QStringLiteral("rows %1").arg(std::min(5000, count - begin));
        EXPECT_EQ(events, expected);

        const ExcelWorkbook streamed = awaitTask(StandardExcelExport::write(columns, source.loader()));
        EXPECT_EQ(streamed.rows, count);
        ASSERT_TRUE(streamed.bytes);
        const XlsxWorkbook book = readXlsx(*streamed.bytes);
        const XlsxWorkbook whole = readXlsx(awaitTask(
            StandardExcelExport::encode(awaitTask(StandardExcelExport::collect(columns, source.loader())))));
        EXPECT_EQ(book.lastRow, count + 1);
        EXPECT_EQ(book.cells.size(), whole.cells.size());
        for (auto it = whole.cells.cbegin(); it != whole.cells.cend(); ++it) {
            const XlsxCell cell = book.cells.value(it.key());
            ASSERT_EQ(cell.value, it->value) << it.key().toStdString();
            ASSERT_EQ(book.styleOf(cell).horizontal, whole.styleOf(*it).horizontal) << it.key().toStdString();
        }
        if (count > 0) {
            EXPECT_EQ(book.cell(count, 0)->value, QStringLiteral("SO-%1").arg(count - 1));
            EXPECT_EQ(book.cell(count, 2)->value.toDouble(), count - 1 + 0.5);
        }
    }
}

TEST(StandardExcelExport, AFailedPageOrAClosedWriterStopsTheWorkbook) {
    ExportFakePages source;
    for (int i = 0; i < 7000; ++i)
        source.rows.append(exportRow(R"({"v":1})"));
    ExcelPageLoader inner = source.loader();
    // The first page is already queued for the worker when the second one fails.
    ExcelPageLoader failing = [inner](qint64 begin, qint64 size) -> QCoro::Task<TemplateList> {
        if (begin > 0)
            throw StateError(QStringLiteral("page lost"));
        QCoro::Task<TemplateList> loading = inner(begin, size);
        co_return co_await std::move(loading);
    };
    EXPECT_THROW(awaitTask(StandardExcelExport::write({exportColumn("v", "v")}, failing)), StateError);

    ExcelStreamWriter writer;
    writer.append({{QStringLiteral("v")}, {qint64(1)}});
    EXPECT_EQ(writer.queuedRows(), 2);
    const std::optional<QByteArray> bytes = awaitTask(writer.finish());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(readXlsx(*bytes).cell(1, 0)->value, QStringLiteral("1"));
    EXPECT_THROW(writer.append({{qint64(2)}}), StateError);
    EXPECT_THROW(awaitTask(writer.finish()), StateError);
}

TEST(ExcelGeneration, WorkbookKeepsTypesAndFormats) {
    ExcelRows rows;
    rows.append({QStringLiteral("名称"), QString(), QStringLiteral("时间"), QStringLiteral("整数"),
                 QStringLiteral("实数"), QStringLiteral("是否")});
    rows.append({QStringLiteral("齿轮"), Decimal::parse(u"1.50"),
                 QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), qint64(42), 2.25, true});
    rows.append({std::monostate(), Decimal::parse(u"-0.5"), std::monostate(), qint64(-1), std::monostate(),
                 QStringLiteral("x")});
    const QByteArray bytes = awaitTask(StandardExcelExport::encode(rows));
    const XlsxWorkbook book = readXlsx(bytes);
    EXPECT_EQ(book.sheetNames, QStringList({QStringLiteral("Sheet1")}));
    EXPECT_EQ(book.lastRow, 3);

    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        const XlsxCell* header = book.cell(0, c);
        ASSERT_NE(header, nullptr);
        const XlsxStyle style = book.styleOf(*header);
        EXPECT_TRUE(style.bold);
        EXPECT_EQ(style.horizontal, QStringLiteral("center"));
        EXPECT_EQ(style.fillRgb, QStringLiteral("FFE0E0E0"));
    }
    EXPECT_EQ(book.cell(0, 0)->value, QStringLiteral("名称"));

    const XlsxCell* name = book.cell(1, 0);
    EXPECT_NE(name->type, QStringLiteral("n"));
    EXPECT_EQ(name->value, QStringLiteral("齿轮"));
    const XlsxCell* decimal = book.cell(1, 1);
    EXPECT_EQ(decimal->type, QStringLiteral("n"));
    EXPECT_EQ(decimal->value.toDouble(), 1.5);
    EXPECT_EQ(book.styleOf(*decimal).horizontal, QStringLiteral("right"));
    const XlsxCell* time = book.cell(1, 2);
    EXPECT_EQ(book.styleOf(*time).numberFormat, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    EXPECT_EQ(book.styleOf(*time).horizontal, QStringLiteral("left"));
    EXPECT_NEAR(time->value.toDouble(), 46024.127835648, 1e-6);  // 2026-01-02 03:04:05
    const XlsxCell* integer = book.cell(1, 3);
    EXPECT_EQ(integer->value, QStringLiteral("42"));
    EXPECT_EQ(book.styleOf(*integer).horizontal, QString());
    EXPECT_EQ(book.styleOf(*book.cell(1, 4)).horizontal, QStringLiteral("right"));
    EXPECT_EQ(book.cell(1, 5)->value, QStringLiteral("true"));
    EXPECT_NE(book.cell(1, 5)->type, QStringLiteral("b"));
    EXPECT_EQ(book.cell(2, 0), nullptr);
    EXPECT_EQ(book.cell(2, 1)->value.toDouble(), -0.5);
}

TEST(ExcelGeneration, LiteralValues) {
    EXPECT_FALSE(ExcelGeneration::literalValue(TemplateValue()));
    EXPECT_EQ(std::get<QString>(*ExcelGeneration::literalValue(QStringLiteral("a"))), QStringLiteral("a"));
    EXPECT_EQ(std::get<bool>(*ExcelGeneration::literalValue(true)), true);
    EXPECT_EQ(std::get<qint64>(*ExcelGeneration::literalValue(qint64(3))), 3);
    EXPECT_EQ(std::get<double>(*ExcelGeneration::literalValue(1.5)), 1.5);
    try {
        ExcelGeneration::literalValue(TemplateValue::map());
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Expected a validated literal cell"));
    }
}

TEST(ExcelDetailVo, ReadsAndWritesTheConfiguration) {
    const char* text =
        R"json({"id":101,"name":"订单导出","mode":1,"url":"u","templateFileId":null,"excelExtList":[
        {"id":1,"excelId":101,"name":"编号","prop":"code","secProp":null,"memo":null,"type":"","notNull":null,"orderby":1},
        {"id":2,"excelId":101,"name":"数量","prop":null,"secProp":null,"memo":null,"type":"numberUnit(realAmount, unitId)","notNull":"Y","orderby":2,"columnWidth":20}]})json";
    const ExcelDetailVo vo = ExcelDetailVo::fromJson(JsonReader::parse(QByteArray(text)));
    EXPECT_EQ(vo.mode, 1);
    ASSERT_EQ(vo.excelExtList.size(), 2u);
    EXPECT_FALSE(vo.excelExtList[0].columnWidth);
    EXPECT_EQ(vo.excelExtList[1].columnWidth, 20);
    EXPECT_EQ(ExcelDetailVo::fromJson(vo.toJson()), vo);
    EXPECT_EQ(JsonWriter::write(vo.toJson()), JsonWriter::write(JsonReader::parse(QByteArray(text))));
}

}  // namespace
