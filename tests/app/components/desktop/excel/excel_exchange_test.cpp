#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/excel/excel_export_dialog.h"
#include "components/desktop/excel/excel_import_mapping.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/print/excel_generation.h"
#include "utils/print/xlsx_reader.h"
#include "utils/template/template_value.h"

#include "../data_table/data_table_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString excelExchangeListPath = QStringLiteral("biz/order/r/list.ajax");
const QString excelExchangeConfigPath =
    QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do");

JsonObject excelExchangeConfig() {
    auto column = [](qint64 id, const char* name, const char* prop, const char* type) {
        return JsonValue(JsonObject{{"id", id},
                                    {"excelId", 101},
                                    {"name", name},
                                    {"prop", prop},
                                    {"secProp", nullptr},
                                    {"memo", nullptr},
                                    {"type", type},
                                    {"notNull", nullptr},
                                    {"orderby", id},
                                    {"columnWidth", nullptr}});
    };
    return JsonObject{
        {"id", 101},
        {"name", "订单"},
        {"mode", 1},
        {"url", "biz/order/w/import.do"},
        {"templateFileId", nullptr},
        {"excelExtList", JsonArray{column(1, "编码", "code", ""), column(2, "数量", "amount", "decimal"),
                                   column(3, "客户", "customer.name", "")}}};
}

}  // namespace

class ExcelExchangeTest : public DataTableFixture {
protected:
    void SetUp() override {
        DataTableFixture::SetUp();
        server.routeJson(excelExchangeConfigPath, JsonValue(excelExchangeConfig()));
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts << text;
            return true;
        });
    }
    ExcelFileDialogs dialogs() {
        ExcelFileDialogs d;
        d.chooseSavePath = [this](QWidget*, QString title,
                                  QString proposed) -> QCoro::Task<std::optional<QString>> {
            saveTitles << title;
            proposedNames << proposed;
            std::optional<QString> chosen = savePath;
            co_return chosen;
        };
        return d;
    }
    // Records with a nested customer; amount as decimal text.
    void routeOrders(qint64 total, qint64 cap = 5000) {
        server.route(excelExchangeListPath, [total, cap](const RecordedRequest& r) {
            const qint64 begin = r.json()[u"begin"].isNumber() ? r.json()[u"begin"].toNumber().toInt() : 0;
            const qint64 size = std::min(cap, r.json()[u"pageSize"].toNumber().toInt());
            JsonArray rows;
            for (qint64 i = begin; i < std::min(total, begin + size); ++i)
                rows.append(JsonValue(
                    JsonObject{{"code", QStringLiteral("C%1").arg(i)},
                               {"amount", QStringLiteral("%1.25").arg(i)},
                               {"customer", JsonObject{{"name", QStringLiteral("客户%1").arg(i % 7)}}}}));
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", total}}));
        });
    }

    QTemporaryDir dir;
    std::optional<QString> savePath;
    QStringList saveTitles;
    QStringList proposedNames;
    QStringList toasts;
};

TEST_F(ExcelExchangeTest, ExportPagesThroughTheSearchAndWritesTheWorkbook) {
    struct Case {
        qint64 total;
        QList<qint64> begins;
    };
    for (const Case& c : {Case{12000, {0, 5000, 10000}}, Case{5000, {0, 5000}}}) {
        SCOPED_TRACE(c.total);
        server.clearRequests();
        routeOrders(c.total);
        auto holder = SearchDataHolder::create();
        holder->add(std::make_shared<ValueSearchVo>("like#code#3", "编码", "C"));
        ExcelExportDialog dialog(101, c.total, excelExchangeListPath, holder, {}, dialogs());
        ASSERT_TRUE(waitUntil([&] { return dialog.excelDetailVo().has_value(); }));
        savePath = dir.filePath(QStringLiteral("orders_%1.xlsx").arg(c.total));
        awaitTask(dialog.exportToFile());

        QList<qint64> begins;
        for (const RecordedRequest& r : server.requests(excelExchangeListPath)) {
            begins << (r.json()[u"begin"].isNumber() ? r.json()[u"begin"].toNumber().toInt() : 0);
            EXPECT_EQ(r.json()[u"like#code#3"].toString(), QStringLiteral("C"));
            EXPECT_EQ(r.json()[u"pageSize"].toNumber().toInt(), 5000);
        }
        EXPECT_EQ(begins, c.begins);
        EXPECT_TRUE(proposedNames.last().startsWith(QStringLiteral("订单_")));
        EXPECT_EQ(saveTitles.last(), QStringLiteral("请选择保存位置"));
        EXPECT_EQ(toasts.last(), QStringLiteral("导出成功"));

        QFile file(*savePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << toasts.join(u'|').toStdString();
        const XlsxBook book = XlsxReader::read(file.readAll());
        const XlsxSheet& sheet = book.sheets[book.defaultSheet];
        ASSERT_EQ(sheet.rows.size(), c.total + 1);
        EXPECT_EQ(xlsxValueText(sheet.cell(0, 1)), QStringLiteral("数量"));
        EXPECT_EQ(sheet.cell(1, 0), XlsxValue(QStringLiteral("C0")));
        // A decimal column is written as a number, a dotted path reads into the object.
        EXPECT_EQ(sheet.cell(c.total, 1), XlsxValue(static_cast<double>(c.total - 1) + 0.25));
        EXPECT_EQ(sheet.cell(8, 2), XlsxValue(QStringLiteral("客户0")));
    }
}

TEST_F(ExcelExchangeTest, EmptySearchShortExportAndCancelledSave) {
    routeOrders(0);
    auto holder = SearchDataHolder::create();
    ExcelExportDialog empty(101, 0, excelExchangeListPath, holder, {}, dialogs());
    ASSERT_TRUE(waitUntil([&] { return empty.excelDetailVo().has_value(); }));
    awaitTask(empty.exportToFile());
    EXPECT_EQ(toasts.last(), QStringLiteral("加载导出数据失败"));
    EXPECT_TRUE(saveTitles.isEmpty());
    EXPECT_EQ(server.requestCount(excelExchangeListPath), 1);

    // A server that caps pages at 1000 would end the export after one page: reported, no file.
    routeOrders(3000, 1000);
    savePath = dir.filePath(QStringLiteral("short.xlsx"));
    ExcelExportDialog capped(101, 3000, excelExchangeListPath, holder, {}, dialogs());
    ASSERT_TRUE(waitUntil([&] { return capped.excelDetailVo().has_value(); }));
    EXPECT_THROW(awaitTask(capped.exportToFile()), StateError);
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("导出出错: ")));
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("已取得 1000 条，共 3000 条")));
    EXPECT_FALSE(QFile::exists(*savePath));

    routeOrders(3);
    savePath.reset();
    ExcelExportDialog cancelled(101, 3, excelExchangeListPath, holder, {}, dialogs());
    ASSERT_TRUE(waitUntil([&] { return cancelled.excelDetailVo().has_value(); }));
    const int before = static_cast<int>(toasts.size());
    awaitTask(cancelled.exportToFile());
    EXPECT_EQ(toasts.size(), before);  // no toast; the dialog stays for another try
    EXPECT_EQ(saveTitles.size(), 1);

    // A configuration answered with 500: the export fails with its reason.
    server.route(excelExchangeConfigPath,
                 [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    ExcelExportDialog unconfigured(101, 3, excelExchangeListPath, holder, {}, dialogs());
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_THROW(awaitTask(unconfigured.exportToFile()), StateError);
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("导出出错: ")));
}

TEST(ExcelImportMappingTest, HeaderMatchingConversionsAndEmptyRows) {
    // Header: "编码", empty, "数量", "编码" again (the first wins), "日期", "时间", "标记".
    const QDateTime stamp(QDate(2024, 5, 1), QTime(8, 30, 15, 250));
    ExcelRows rows{
        {QString("编码"), std::monostate{}, QString("数量"), QString("编码"), QString("日期"),
         QString("时间"), QString("标记")},
        {QString("A1"), std::monostate{}, 3.5, QString("dup"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
         stamp, true},
        {std::monostate{}, std::monostate{}, std::monostate{}, QString("only the unmapped duplicate"),
         std::monostate{}, std::monostate{}, std::monostate{}},
        {QString("A3"), std::monostate{}, qint64(3), std::monostate{}, std::monostate{}, std::monostate{},
         std::monostate{}},
        {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
         std::monostate{}, std::monostate{}},
    };
    const std::optional<QByteArray> bytes = ExcelGeneration::generateStandardRows(rows);
    ASSERT_TRUE(bytes);
    XlsxBook book;
    try {
        book = XlsxReader::read(*bytes);
    } catch (const TarnoError& e) {
        FAIL() << e.message().toStdString();
    }
    const XlsxSheet& sheet = book.sheets[book.defaultSheet];

    auto column = [](const char* name, const char* prop) {
        return JsonValue(
            JsonObject{{"id", 1}, {"excelId", 1}, {"name", name}, {"prop", prop}, {"orderby", 1}});
    };
    const ExcelDetailVo config = ExcelDetailVo::fromJson(JsonValue(JsonObject{
        {"id", 1},
        {"name", "导入"},
        {"mode", 1},
        {"url", "biz/order/w/import.do"},
        {"excelExtList", JsonArray{column("编码", "code"), column("数量", "amount"), column("日期", "day"),
                                   column("时间", "at"), column("标记", "flag"), column("缺失", "none")}}}));
    const QList<ExcelSheetColumn> header = excel_import::headerColumns(sheet);
    ASSERT_EQ(header.size(), 6);
    EXPECT_EQ(header[1].index, 2);
    const QList<int> indices = excel_import::matchColumns(config, header);
    EXPECT_EQ(indices, (QList<int>{0, 2, 4, 5, 6, -1}));

    const ExcelImportRows out = excel_import::sheetToJson(sheet, config, indices);
    ASSERT_EQ(out.rows.size(), 2);  // the empty third row is passed over, the fourth is read
    EXPECT_EQ(JsonWriter::write(JsonValue(out.rows[0])),
              QStringLiteral(R"({"code":"A1","amount":3.5,"day":"2024-05-01T00:00:00.000",)"
                             R"("at":"2024-05-01T08:30:15.250","flag":"true"})"));
    EXPECT_EQ(JsonWriter::write(JsonValue(out.rows[1])), QStringLiteral(R"({"code":"A3","amount":"3"})"));
    EXPECT_EQ(out.skippedEmptyRows, 1);  // the trailing empty row is the sheet's end
}

TEST(ExcelImportMappingTest, OnlyRelativeApiPathsAreImportTargets) {
    for (const char* ok : {"biz/order/w/import.do", "core/x/import.do?type=1", "/core/config/import.do"})
        EXPECT_TRUE(excel_import::isSafeImportUrl(QString::fromUtf8(ok))) << ok;
    for (const char* bad :
         {"", "https://evil.example/steal", "//evil.example/x", "http:/x", "../admin/w/x.do",
          "biz/%2e%2e/x.do", "biz/..\\x", "javascript:alert(1)", " biz/x.do", "biz/x y.do", "biz/./x.do"})
        EXPECT_FALSE(excel_import::isSafeImportUrl(QString::fromUtf8(bad))) << bad;
}

TEST(XlsxReaderTest, RefusesOversizedAndBrokenFiles) {
    EXPECT_THROW(XlsxReader::read(QByteArray("not a zip")), FormatException);
    const std::optional<QByteArray> bytes = ExcelGeneration::generateStandardRows(
        ExcelRows{{QString("h")}, {QString(30000, u'x'), QString(30000, u'y'), QString(30000, u'z')}});
    ASSERT_TRUE(bytes);
    XlsxReader::Limits small;
    small.maxFileBytes = bytes->size() - 1;
    EXPECT_THROW(XlsxReader::read(*bytes, small), FormatException);
    XlsxReader::Limits inflated;
    inflated.maxTotalBytes = 50000;  // the text inflates far past the compressed size
    EXPECT_THROW(XlsxReader::read(*bytes, inflated), FormatException);
    EXPECT_NO_THROW(XlsxReader::read(*bytes));
}

TEST(ExcelExportRowsTest, OnlyTheFieldsTheColumnsReadAreConvertedAndCustomPropertiesStay) {
    const auto records = [] {
        std::vector<JsonObject> list;
        list.push_back(JsonObject{{"code", "C1"},
                                  {"memo", "long text nobody exports"},
                                  {"customer", JsonObject{{"name", "甲"}, {"tel", "1"}}},
                                  {"customizeProps", JsonObject{{"color", "红"}}}});
        list.push_back(JsonObject{{"memo", "x"}});
        return list;
    };
    const QSet<QString> fields{QStringLiteral("code"), QStringLiteral("customer"),
                               QStringLiteral("customizeProps")};
    const TemplateList pruned = ExcelExportDialog::exportRows(records(), &fields);
    ASSERT_EQ(pruned.size(), 2);
    const TemplateMapPtr first = pruned[0].mapPtr();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->keys(), (QStringList{"code", "customer", "customizeProps"}));
    EXPECT_EQ(*first->value(QStringLiteral("customer")).mapPtr()->value(QStringLiteral("tel")).text(),
              QStringLiteral("1"));
    ASSERT_TRUE(pruned[1].mapPtr());
    EXPECT_EQ(pruned[1].mapPtr()->size(), 0);

    // Without a field list (a computed column or a row hook) every field is kept.
    const TemplateList whole = ExcelExportDialog::exportRows(records(), nullptr);
    EXPECT_EQ(whole[0].mapPtr()->keys(), (QStringList{"code", "memo", "customer", "customizeProps"}));
}
