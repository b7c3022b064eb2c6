#include "components/desktop/excel/excel_importer.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"
#include "utils/print/excel_generation.h"

#include "../data_table/data_table_fixture.h"
#include "fake_clock.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

const QString excelImporterTestConfig =
    QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do");
const QString excelImporterTestStatus = QStringLiteral("core/config/excel/import/load_import_status.ajax");
const QString excelImporterTestImport = QStringLiteral("biz/order/w/import.do");

JsonObject excelImporterConfig(const QString& url) {
    auto column = [](const char* name, const char* prop, const char* memo) {
        return JsonValue(JsonObject{
            {"id", 1}, {"excelId", 1}, {"name", name}, {"prop", prop}, {"memo", memo}, {"orderby", 1}});
    };
    return JsonObject{
        {"id", 1},
        {"name", "订单导入"},
        {"mode", 1},
        {"url", url},
        {"excelExtList", JsonArray{column("订单号", "code", "必填"), column("数量", "amount", "数字"),
                                   column("交期", "deliveryDate", "")}}};
}

FakeReply excelImporterEnvelope(const JsonArray& messages, const JsonArray& results, bool finish,
                                bool success = true) {
    return FakeReply::json(JsonValue(JsonObject{{"success", success},
                                                {"message", success ? "" : "导入失败"},
                                                {"result", JsonObject{{"errorMessages", JsonValue(messages)},
                                                                      {"results", JsonValue(results)},
                                                                      {"finish", finish}}}}));
}

}  // namespace

class ExcelImporterTest : public DataTableFixture {
protected:
    void SetUp() override {
        DataTableFixture::SetUp();
        server.routeJson(excelImporterTestConfig, JsonValue(excelImporterConfig(excelImporterTestImport)));
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts << text;
            return true;
        });
        // Header with an empty second cell; the fourth data row is empty; dates and numbers.
        ExcelRows rows{{QString("订单号"), std::monostate{}, QString("交期"), QString("数量")},
                       {QString("SO-1"), std::monostate{}, QDateTime(QDate(2024, 5, 1), QTime(0, 0)), 3.5},
                       {QString("SO-2"), std::monostate{}, std::monostate{}, qint64(3)},
                       {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
                       {QString("SO-4"), std::monostate{}, std::monostate{}, 7.25}};
        filePath = dir.filePath(QStringLiteral("orders.xlsx"));
        QFile f(filePath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*ExcelGeneration::generateStandardRows(rows));
    }
    ExcelFileDialogs dialogs() {
        ExcelFileDialogs d;
        d.chooseOpenPath = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> chosen = openPath;
            co_return chosen;
        };
        return d;
    }

    FakeClock clock;
    QTemporaryDir dir;
    QString filePath;
    std::optional<QString> openPath;
    QStringList toasts;
};

TEST_F(ExcelImporterTest, PicksMapsImportsAndPollsUntilFinished) {
    openPath = filePath;
    int polls = 0;
    server.route(excelImporterTestImport, [](const RecordedRequest&) {
        return excelImporterEnvelope(JsonArray{"第3行: 数量无效"}, JsonArray{3, 1, 2}, false);
    });
    server.route(excelImporterTestStatus, [&polls](const RecordedRequest&) {
        ++polls;
        return excelImporterEnvelope(polls == 1 ? JsonArray{"第4行: 重复"} : JsonArray{"导入完成"},
                                     JsonArray{3, 1, 2}, polls >= 2);
    });
    ExcelImporter wizard(1, clock, dialogs());
    wizard.resize(720, 560);
    wizard.show();
    shoot(&wizard, QStringLiteral("import_pick_empty"));
    QTest::mouseClick(wizard.stepMarkers()[2], Qt::LeftButton);  // absent step: nothing
    EXPECT_EQ(wizard.currentStep(), 0);

    awaitTask(wizard.pickFile()->pickFile());
    ASSERT_TRUE(wizard.pickFile()->workbook());
    EXPECT_EQ(wizard.pickFile()->selectedSheet(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(wizard.pickFile()->nextButton()->isEnabled());
    shoot(&wizard, QStringLiteral("import_pick_chosen"));

    QTest::mouseClick(wizard.pickFile()->nextButton(), Qt::LeftButton);
    ASSERT_EQ(wizard.currentStep(), 1);
    ASSERT_TRUE(waitUntil([&] { return wizard.mapping()->config().has_value(); }));
    EXPECT_EQ(wizard.mapping()->indices(), (QList<int>{0, 3, 2}));
    EXPECT_EQ(wizard.mapping()->columnBoxes()[1]->comboBox()->currentText(), QStringLiteral("数量"));
    shoot(&wizard, QStringLiteral("import_mapping"));

    QTest::mouseClick(wizard.mapping()->nextButton(), Qt::LeftButton);
    ASSERT_EQ(wizard.currentStep(), 2);
    ExcelImportConsole* console = wizard.console();
    ASSERT_TRUE(waitUntil(
        [&] { return server.requestCount(excelImporterTestImport) == 1 && !console->importing(); }));
    const JsonValue body = server.lastRequest(excelImporterTestImport)->json();
    EXPECT_EQ(JsonWriter::write(body),
              QStringLiteral(R"({"importId":1,"reversed":false,"jsonData":[)"
                             R"({"code":"SO-1","amount":3.5,"deliveryDate":"2024-05-01T00:00:00.000"},)"
                             R"({"code":"SO-2","amount":"3"},{"code":"SO-4","amount":7.25}]})"));

    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] {
        return polls == 1 && !console->polling() == false && console->result().errorMessages.size() == 2;
    }));
    EXPECT_EQ(server.lastRequest(excelImporterTestStatus)->queryValue(QStringLiteral("msgBegin")),
              QStringLiteral("1"));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return console->result().finish; }));
    EXPECT_EQ(server.lastRequest(excelImporterTestStatus)->queryValue(QStringLiteral("msgBegin")),
              QStringLiteral("2"));
    EXPECT_EQ(console->valueLabel(0)->text(), QStringLiteral("3"));
    EXPECT_EQ(console->valueLabel(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(console->valueLabel(2)->text(), QStringLiteral("1"));
    EXPECT_EQ(console->valueLabel(3)->text(), QStringLiteral("完成"));
    // "导入完成" takes no line.
    EXPECT_EQ(console->messageList()->findChildren<QLabel*>().size(), 2);
    shoot(&wizard, QStringLiteral("import_console"));
    clock.advance(std::chrono::seconds(3));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(polls, 2);
}

TEST_F(ExcelImporterTest, ConsoleMendsFailedImportsOverlapsAndForeignFinish) {
    // The import request is answered with success false: "重新导入" is usable again.
    std::atomic<bool> importOk = false;
    std::atomic<int> importDelayMs = 0;
    server.route(excelImporterTestImport, [&](const RecordedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(importDelayMs.load()));
        return importOk ? excelImporterEnvelope({}, JsonArray{1, 0, 1}, false)
                        : excelImporterEnvelope({}, {}, false, false);
    });
    std::atomic<int> polls = 0;
    std::atomic<int> inFlight = 0;
    std::atomic<int> maxInFlight = 0;
    std::atomic<int> statusDelayMs = 0;
    server.route(excelImporterTestStatus, [&](const RecordedRequest&) {
        maxInFlight = std::max(maxInFlight.load(), ++inFlight);
        std::this_thread::sleep_for(std::chrono::milliseconds(statusDelayMs.load()));
        ++polls;
        --inFlight;
        // Still the previous import's state: finished.
        return excelImporterEnvelope(JsonArray{"旧消息"}, JsonArray{9, 0, 9}, true);
    });
    const ExcelDetailVo config =
        ExcelDetailVo::fromJson(JsonValue(excelImporterConfig(excelImporterTestImport)));
    ExcelImportConsole console(
        config, {JsonObject{{"code", "SO-1"}}}, [](int) {}, 1, clock);
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(excelImporterTestImport) == 1 && !console.importing(); }));
    EXPECT_TRUE(console.retryButton()->isEnabled());

    // A poll answered before the new import is must not take the old import's "finish".
    importOk = true;
    importDelayMs = 400;
    QTest::mouseClick(console.retryButton(), Qt::LeftButton);
    EXPECT_FALSE(console.retryButton()->isEnabled());
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return polls == 1; }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(console.result().finish);
    EXPECT_TRUE(console.importing());
    ASSERT_TRUE(waitUntil([&] { return !console.importing(); }));

    // Ticks while a status request is out do not send a second one beside it.
    statusDelayMs = 200;
    clock.advance(std::chrono::seconds(1));
    clock.advance(std::chrono::seconds(1));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return console.result().finish; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(console.valueLabel(3)->text(), QStringLiteral("完成"));
}

TEST_F(ExcelImporterTest, UnsafeImportAddressesAndBadFilesAreRefused) {
    server.routeJson(excelImporterTestConfig,
                     JsonValue(excelImporterConfig(QStringLiteral("https://evil.example/x"))));
    const ExcelDetailVo config =
        ExcelDetailVo::fromJson(JsonValue(excelImporterConfig(QStringLiteral("https://evil.example/x"))));
    ExcelImportConsole console(
        config, {JsonObject{{"code", "SO-1"}}}, [](int) {}, 1, clock);
    processEventsFor(std::chrono::milliseconds(50));
    clock.advance(std::chrono::seconds(2));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("导入地址无效")));

    QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a workbook");
    bad.close();
    openPath = bad.fileName();
    ExcelImporter wizard(1, clock, dialogs());
    awaitTask(wizard.pickFile()->pickFile());
    EXPECT_FALSE(wizard.pickFile()->workbook());
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("文件选择出错: ")));
    EXPECT_FALSE(wizard.pickFile()->picking());
}
