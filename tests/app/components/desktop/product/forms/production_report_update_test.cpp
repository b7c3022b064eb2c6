#include "components/desktop/product/forms/inwarehs_stock_update_dialog.h"
#include "components/desktop/product/forms/production_report_update_rows.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/decimal_box.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QTableWidget>
#include <QThread>
#include <atomic>

namespace {

std::shared_ptr<StockVo> updateNode(const char* json) {
    return std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json))));
}

StockAllocationVo updateRecord(const char* json) {
    return StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

std::vector<ProcessFeedbackVo> updateRows(const char* json) {
    return ProductionReportUpdateRows::readRecorded(JsonReader::parse(QString::fromUtf8(json)).toArray());
}

QString updateText(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("-"));
}
QString updateText(const std::optional<Decimal>& v) {
    return v ? v->toString() : QStringLiteral("-");
}

// 车削: process A with its alternative A2, a required B; A's node step carries its own id.
const char* kUpdateNodeJson = R"({"id":"N1","name":"车削","sourceNodeId":"S1","nodeProcessList":[
  {"id":"A","name":"粗车","memo":"外圆","templateId":"T1","teamId":"TM","employeTypeId":"ET1","unitPrice":"1.5",
   "unacceptedUnitPrice":"0.5","nodeProcess":{"id":"npA"}},
  {"id":"A2","name":"数控车","parentId":"A","employeTypeId":"ET2","unitPrice":"2"},
  {"id":"B","name":"检验","requiredFlag":"Y","unitPrice":"0.2"}]})";

}  // namespace

TEST(ProductionReportUpdateRowsTest, LinesUpRecordedRowsAndAppendsStaleOnes) {
    StockAllocationVo record = updateRecord(
        R"({"id":"R1","nodeId":"N1","unitId":"ge","number":"10","stockType":0,"allocType":"RS"})");
    // A was recorded; X is gone from the node; one row came without id.
    ProductionReportUpdateRows::lineUp(record, updateNode(kUpdateNodeJson), updateRows(R"([
        {"id":"f9","baseProcessId":"X","employeId":"E9","number":"3","unitId":"ge"},
        {"id":"f1","baseProcessId":"A","employeId":"E1","number":"8","unitId":"he","duration":"2","memo":"夜班"},
        {"baseProcessId":"Y","number":"1"}])"));

    ASSERT_TRUE(record.feedbackList);
    const auto& rows = *record.feedbackList;
    ASSERT_EQ(rows.size(), 5U);
    // The recorded row keeps every value the server sent and takes the process marks.
    EXPECT_EQ(updateText(rows[0].id), "f1");
    EXPECT_EQ(updateText(rows[0].employeId), "E1");
    EXPECT_EQ(updateText(rows[0].number), "8");
    EXPECT_EQ(updateText(rows[0].unitId), "he");
    EXPECT_EQ(updateText(rows[0].memo), "夜班");
    EXPECT_EQ(updateText(rows[0].processMemo), "外圆");
    // Sent without its name, it takes its process's.
    EXPECT_EQ(updateText(rows[0].processName), "粗车");
    EXPECT_FALSE(rows[0].orphan);
    // A2 nobody recorded: a new alternative row at 0.
    EXPECT_EQ(updateText(rows[1].id), "-");
    EXPECT_EQ(updateText(rows[1].baseProcessId), "A2");
    EXPECT_EQ(updateText(rows[1].processParentId), "A");
    EXPECT_EQ(updateText(rows[1].number), "0");
    EXPECT_EQ(updateText(rows[1].nodeId), "N1");
    EXPECT_EQ(updateText(rows[1].sourceNodeId), "S1");
    // B: a new main row at the record's count, required.
    EXPECT_EQ(updateText(rows[2].number), "10");
    EXPECT_EQ(updateText(rows[2].unitId), "ge");
    EXPECT_EQ(updateText(rows[2].processRequiredFlag), "Y");
    EXPECT_EQ(updateText(rows[2].processName), "检验");
    EXPECT_FALSE(rows[2].employeId);
    EXPECT_FALSE(rows[2].duration);
    // Stale rows follow in the answer's order, the one without id included, each once.
    EXPECT_EQ(updateText(rows[3].id), "f9");
    EXPECT_TRUE(rows[3].orphan);
    EXPECT_EQ(updateText(rows[4].baseProcessId), "Y");
    EXPECT_TRUE(rows[4].orphan);
    // The JSON sent keeps them all.
    const JsonValue sent = record.toJson();
    EXPECT_EQ(sent.toObject().find(QStringLiteral("feedbackList"))->toArray().size(), 5);
}

TEST(ProductionReportUpdateRowsTest, NewRowTakesTheProcessTemplateTeamAndNodeStep) {
    StockAllocationVo record = updateRecord(R"({"id":"R1","nodeId":"N1","unitId":"ge","number":"4"})");
    ProductionReportUpdateRows::lineUp(record, updateNode(kUpdateNodeJson), {});
    const ProcessFeedbackVo& a = record.feedbackList->at(0);
    EXPECT_EQ(updateText(a.templateId), "T1");
    EXPECT_EQ(updateText(a.baseProcessId), "A");
    EXPECT_EQ(updateText(a.nodeProcessId), "npA");
    EXPECT_EQ(updateText(a.teamId), "TM");
    EXPECT_EQ(updateText(a.employeTypeId), "ET1");
    EXPECT_EQ(updateText(a.number), "4");
    EXPECT_EQ(updateText(a.referenceUnitPrice), "1.5");
    EXPECT_FALSE(record.feedbackList->at(2).nodeProcessId);
}

TEST(ProductionReportUpdateRowsTest, NodeWithoutProcessesStandsForItself) {
    StockAllocationVo record = updateRecord(R"({"id":"R1","nodeId":"N2","unitId":"ge","number":"6"})");
    auto node = updateNode(R"({"id":"N2","name":"包装","employeTypeId":"ET5","teamId":"TM5"})");
    // A recorded row of such a node has no process id: it is the node's row, not stale.
    ProductionReportUpdateRows::lineUp(record, node,
                                       updateRows(R"([{"id":"f1","employeId":"E1","number":"6"}])"));
    ASSERT_EQ(record.feedbackList->size(), 1U);
    EXPECT_EQ(updateText(record.feedbackList->at(0).id), "f1");
    EXPECT_FALSE(record.feedbackList->at(0).orphan);

    ProductionReportUpdateRows::lineUp(record, node, {});
    const ProcessFeedbackVo& fresh = record.feedbackList->at(0);
    EXPECT_EQ(updateText(fresh.processName), "包装");
    EXPECT_EQ(updateText(fresh.employeTypeId), "ET5");
    EXPECT_EQ(updateText(fresh.teamId), "TM5");
    EXPECT_EQ(updateText(fresh.number), "6");
}

TEST(ProductionReportUpdateRowsTest, ReportContextDecidesTheProcesses) {
    StockAllocationVo record = updateRecord(R"({"id":"R1","nodeId":"N1","unitId":"ge","number":"5",
        "reportContext":{"processes":[{"baseProcessId":"OLD","name":"旧工序"},{"baseProcessId":"B","name":"检验"}]}})");
    ProductionReportUpdateRows::lineUp(record, updateNode(kUpdateNodeJson), {});
    QStringList names;
    for (const ProcessFeedbackVo& row : *record.feedbackList)
        names << updateText(row.processName);
    EXPECT_EQ(names, (QStringList{"旧工序", "检验"}));
    // Prices come from the node's current step of the same id.
    EXPECT_EQ(updateText(record.feedbackList->at(1).referenceUnitPrice), "0.2");
}

TEST(ProductionReportUpdateRowsTest, WithoutTheNodeTheListStaysEmpty) {
    StockAllocationVo record = updateRecord(R"({"id":"R1","nodeId":"N1","unitId":"ge","number":"5",
        "feedbackList":[{"id":"old"}]})");
    ProductionReportUpdateRows::lineUp(record, nullptr, updateRows(R"([{"id":"f1","baseProcessId":"A"}])"));
    ASSERT_TRUE(record.feedbackList);
    EXPECT_TRUE(record.feedbackList->empty());
}

TEST(ProductionReportUpdateRowsTest, ReferencePriceByStockAndReportType) {
    struct Case {
        const char* what;
        qint64 stockType;
        const char* allocType;
        std::optional<int> repair;
        std::optional<int> unaccepted;
        const char* expected;
    };
    const Case cases[] = {
        {"good repair, own price", 0, "RX", 4, -3, "4"},
        {"good repair, negative unaccepted", 0, "RX", std::nullopt, -3, "3"},
        {"good repair, positive unaccepted", 0, "RX", std::nullopt, 2, "0"},
        {"good repair, no price", 0, "RX", std::nullopt, std::nullopt, "0"},
        {"good report", 0, "RS", 4, -3, "7"},
        {"defect report", 1, "RS", 4, -3, "-3"},
        {"defect repair", 2, "RX", 4, std::nullopt, "-"},
    };
    for (const Case& c : cases) {
        BaseProcessVo process;
        process.unitPrice = Decimal(7);
        if (c.repair)
            process.repairUnitPrice = Decimal(*c.repair);
        if (c.unaccepted)
            process.unacceptedUnitPrice = Decimal(*c.unaccepted);
        StockAllocationVo record;
        record.stockType = c.stockType;
        record.allocType = QString::fromLatin1(c.allocType);
        EXPECT_EQ(updateText(ProductionReportUpdateRows::referenceUnitPrice(process, record)), c.expected)
            << c.what;
    }
}

TEST(ProductionReportUpdateRowsTest, WagePlaceholderHasSixPlaces) {
    ProcessFeedbackVo row;
    EXPECT_EQ(ProductionReportUpdateRows::wagePlaceholder(row), "");
    for (const auto& [value, text] : {std::pair{"3", "3.000000"}, std::pair{"0.125", "0.125000"},
                                      std::pair{"1.23456789", "1.234568"}, std::pair{"-2.5", "-2.500000"}}) {
        row.referenceUnitPrice = Decimal::parse(QString::fromLatin1(value));
        EXPECT_EQ(ProductionReportUpdateRows::wagePlaceholder(row), text) << value;
    }
}

TEST(ProductionReportUpdateRowsTest, SaveOnlyOnceBothLoadsAnsweredWithTheNode) {
    ProductionReportUpdateLoad load;
    EXPECT_FALSE(load.canSave());
    EXPECT_EQ(load.refusal(), "加工记录尚未加载完成，请稍候");
    load.answered(false);
    EXPECT_FALSE(load.canSave());
    EXPECT_EQ(load.refusal(), "加工记录加载失败，请关闭后重新打开");
    load.start();
    load.answered(true);
    EXPECT_TRUE(load.canSave());
    EXPECT_TRUE(load.refusal().isEmpty());
    load.failed();
    EXPECT_FALSE(load.canSave());
}

TEST(ProductionReportUpdateRowsTest, NodeMapIsTheBodyOrTheEnvelopesResult) {
    const auto map = [](const char* json) {
        return ProductionReportUpdateRows::nodeMapOf(JsonReader::parse(QString::fromUtf8(json)).toObject());
    };
    EXPECT_EQ(map(R"({"id":"N1","name":"车削"})")->find(u"id")->toString(), "N1");
    EXPECT_EQ(map(R"({"success":true,"result":{"id":"N2"}})")->find(u"id")->toString(), "N2");
    EXPECT_FALSE(map(R"({"success":false,"message":"节点不存在"})"));
    EXPECT_FALSE(map(R"({"success":true,"result":null})"));
    EXPECT_FALSE(ProductionReportUpdateRows::nodeMapOf(std::nullopt));
}

// ---- the dialog against the fixture server ----------------------------------------------

namespace {

class InwarehsStockUpdateDialogTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = priceRight ? QStringList{QStringLiteral("biz_product_price_w")} : QStringList{};
        PickerWindowTest::SetUp();
        window->resize(1180, 560);
        addUnits();
        if (LocalBLoC* types = provider->local(QStringLiteral("employeType"))) {
            types->add(pickerRecord(QStringLiteral("ET1"), QStringLiteral("车工")));
            types->add(pickerRecord(QStringLiteral("ET2"), QStringLiteral("数控工")));
        }
        if (LocalBLoC* employes = provider->local(QStringLiteral("employe"))) {
            auto e = std::make_shared<EmployeVo>();
            e->id = QStringLiteral("E1");
            e->name = QStringLiteral("李四");
            e->sts = QStringLiteral("Y");
            e->teamId = QStringLiteral("TM");
            employes->add(e);
        }
        routeDictionary(QStringLiteral("biz_stock_type"),
                        {{QStringLiteral("0"), QStringLiteral("合格品"), QString()},
                         {QStringLiteral("1"), QStringLiteral("不良品"), QString()}});
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        if (gate)
            gate->store(true);
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }
    void routeNode(int status = 200) {
        const JsonValue node = JsonReader::parse(QString::fromUtf8(kUpdateNodeJson));
        auto release = gate;
        server.route(QStringLiteral("biz/stock/r/load.ajax"),
                     [node, status, release](const RecordedRequest&) {
                         while (release && !release->load())
                             QThread::msleep(5);
                         return FakeReply::json(status == 200 ? node : JsonValue(JsonObject()), status);
                     });
    }
    void routeRecorded() {
        server.route(QStringLiteral("biz/process/r/select_by_alloc.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QStringLiteral(
                R"([{"id":"f1","baseProcessId":"A","employeId":"E1","teamId":"TM","number":"8","unitId":"ge","memo":"夜班"},
                    {"id":"f9","baseProcessId":"X","processName":"已删工序","number":"2","unitId":"ge"}])")));
        });
        server.route(QStringLiteral("biz/process/w/update_by_allocation.do"), [](const RecordedRequest&) {
            return FakeReply::success({}, QStringLiteral("保存成功"));
        });
    }
    std::shared_ptr<StockAllocationVo> record(const char* extra = "") {
        return std::make_shared<StockAllocationVo>(StockAllocationVo::fromJson(JsonReader::parse(
            QStringLiteral(
                R"({"id":"R 1&x","nodeId":"N1","unitId":"ge","number":"10","realAmount":"10","stockType":%1,
                "allocType":"RS"})")
                .arg(QString::fromLatin1(extra).isEmpty() ? QStringLiteral("0")
                                                          : QString::fromLatin1(extra)))));
    }
    QList<RecordedRequest> requestsTo(const QString& path) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }
    QStringList shownToasts() {
        QMutexLocker lock(&toastMutex);
        return toasts;
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(300));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    static QString cellText(QTableWidget* table, int row, int column) {
        auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column));
        return label ? label->text() : QString();
    }

    bool priceRight = true;
    std::shared_ptr<std::atomic<bool>> gate;
    QMutex toastMutex;
    QStringList toasts;
    QString folder;
};

}  // namespace

TEST_F(InwarehsStockUpdateDialogTest, LoadsLinesUpEditsAndSavesTheWholeRecord) {
    routeNode();
    routeRecorded();
    auto* dialog = new InwarehsStockUpdateDialog(record());
    place(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->loadState().canSave(); }));

    // Ids travel encoded.
    ASSERT_EQ(requestsTo(QStringLiteral("biz/stock/r/load.ajax")).size(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("biz/stock/r/load.ajax"))[0].queryValue(QStringLiteral("nodeId")),
              "N1");
    EXPECT_EQ(requestsTo(QStringLiteral("biz/process/r/select_by_alloc.ajax"))[0].queryValue(
                  QStringLiteral("allocId")),
              "R 1&x");

    QTableWidget* table = dialog->table();
    ASSERT_EQ(table->rowCount(), 4);  // A, A2, B, the stale row
    EXPECT_TRUE(cellText(table, 0, 0).contains(QStringLiteral("粗车")));
    EXPECT_TRUE(cellText(table, 1, 0).contains(QStringLiteral("↳ 可替代")));
    EXPECT_FALSE(cellText(table, 1, 0).contains(QStringLiteral("数控车")));
    EXPECT_TRUE(cellText(table, 2, 0).contains(QStringLiteral("* ")));
    EXPECT_TRUE(cellText(table, 3, 0).contains(QStringLiteral("已删工序")));
    // The wage placeholder of a new row is its process price.
    auto* wage = dialog->findChild<DecimalBox*>(QStringLiteral("inwarehsStockUpdatePrice_2"));
    ASSERT_TRUE(wage);
    EXPECT_EQ(wage->lineEdit()->placeholderText(), "0.200000");

    auto* memo = dialog->findChild<QLineEdit*>(QStringLiteral("inwarehsStockUpdateMemo_2"));
    ASSERT_TRUE(memo);
    memo->setText(QStringLiteral("抽检"));
    auto* duration = dialog->findChild<DecimalBox*>(QStringLiteral("inwarehsStockUpdateDuration_0"));
    ASSERT_TRUE(duration);
    duration->lineEdit()->setFocus();
    duration->lineEdit()->selectAll();
    duration->lineEdit()->insert(QStringLiteral("1.5"));
    processEventsFor(std::chrono::milliseconds(0));
    shoot(dialog, QStringLiteral("report_update_dialog"));

    EXPECT_TRUE(awaitTask(dialog->save()));
    const auto saves = requestsTo(QStringLiteral("biz/process/w/update_by_allocation.do"));
    ASSERT_EQ(saves.size(), 1);
    const JsonObject body = saves[0].json().toObject();
    EXPECT_EQ(body.find(QStringLiteral("id"))->toString(), "R 1&x");
    const JsonArray rows = body.find(QStringLiteral("feedbackList"))->toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toObject().find(QStringLiteral("id"))->toString(), "f1");
    EXPECT_EQ(rows[0].toObject().find(QStringLiteral("duration"))->toString(), "1.5");
    EXPECT_EQ(rows[2].toObject().find(QStringLiteral("memo"))->toString(), "抽检");
    EXPECT_EQ(rows[3].toObject().find(QStringLiteral("id"))->toString(), "f9");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("保存成功")));
}

TEST_F(InwarehsStockUpdateDialogTest, SaveWaitsForBothLoads) {
    gate = std::make_shared<std::atomic<bool>>(false);
    routeNode();
    routeRecorded();
    auto* dialog = new InwarehsStockUpdateDialog(record());
    place(dialog);
    ASSERT_TRUE(waitUntil(
        [&] { return !requestsTo(QStringLiteral("biz/process/r/select_by_alloc.ajax")).isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(dialog->stateLabel()->text(), "正在加载加工记录...");

    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/process/w/update_by_allocation.do")).isEmpty());
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("加工记录尚未加载完成，请稍候")));

    gate->store(true);
    ASSERT_TRUE(waitUntil([&] { return dialog->loadState().canSave(); }));
    EXPECT_TRUE(awaitTask(dialog->save()));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/process/w/update_by_allocation.do")).size(), 1);
}

TEST_F(InwarehsStockUpdateDialogTest, AFailedNodeLoadIsShownAndBlocksTheSave) {
    routeNode(500);
    routeRecorded();
    auto* dialog = new InwarehsStockUpdateDialog(record("1"));
    place(dialog);
    ASSERT_TRUE(
        waitUntil([&] { return dialog->loadState().state() == ProductionReportUpdateLoad::State::Failed; }));
    EXPECT_TRUE(dialog->stateLabel()->isVisible());
    EXPECT_EQ(dialog->stateLabel()->text(), "加工记录加载失败，请关闭后重新打开");
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/process/w/update_by_allocation.do")).isEmpty());
}

class InwarehsStockUpdateNoPriceTest : public InwarehsStockUpdateDialogTest {
protected:
    void SetUp() override {
        priceRight = false;
        InwarehsStockUpdateDialogTest::SetUp();
    }
};

TEST_F(InwarehsStockUpdateNoPriceTest, TheWageReadsNoRightAndTheDefectTypeIsRed) {
    routeNode();
    routeRecorded();
    auto* dialog = new InwarehsStockUpdateDialog(record("1"));
    place(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->loadState().canSave(); }));
    EXPECT_FALSE(dialog->hasProductPriceW());
    EXPECT_FALSE(dialog->findChild<DecimalBox*>(QStringLiteral("inwarehsStockUpdatePrice_0")));
    auto* wage = dialog->findChild<QLabel*>(QStringLiteral("inwarehsStockUpdatePrice_0"));
    ASSERT_TRUE(wage);
    EXPECT_EQ(wage->text(), "无权限");
    auto* type = dialog->findChild<QLabel*>(QStringLiteral("inwarehsStockUpdateType"));
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->styleSheet().contains(QStringLiteral("#F56C6C")));
    ASSERT_TRUE(waitUntil([&] { return type->text().contains(QStringLiteral("不良品")); }));
    shoot(dialog, QStringLiteral("report_update_dialog_no_price"));
}
