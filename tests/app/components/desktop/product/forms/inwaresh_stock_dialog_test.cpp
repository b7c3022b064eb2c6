#include "components/desktop/product/forms/inwaresh_stock_dialog.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/forms/form_part/feedback_history_list.h"
#include "components/desktop/product/forms/production_report_opener.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "demo_flow_form_routes.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <atomic>

namespace {

QString inwareshStockText(const std::optional<Decimal>& v) {
    return v ? v->toString() : QStringLiteral("-");
}

// 车削, counted in 个: 粗车 with its alternative 数控车; 30 个 wait to be processed.
const char* kInwareshStockNodeJson =
    R"({"id":"n-turn","name":"车削","unitId":"ge","watingAmount":"30","nodeProcessList":[
  {"id":"A","name":"粗车","employeTypeId":"ET1","unitPrice":"1.5","unacceptedUnitPrice":"0.5"},
  {"id":"A2","name":"数控车","parentId":"A","employeTypeId":"ET1","unitPrice":"2"}]})";

// Steel at 2 kg per piece and oil at 1 kg per 10 pieces.
const char* kInwareshStockChildrenJson = R"([
  {"id":"M-steel","name":"圆钢","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100"},
  {"id":"M-oil","name":"切削油","unitId":"kg","number":"1","baseNum":"10","stockAmount":"8"}])";

class InwareshStockDialogTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_product_price_w"), QStringLiteral("biz_allocation_r")};
        PickerWindowTest::SetUp();
        window->resize(1400, 900);
        addUnits();
        if (LocalBLoC* employes = provider->local(QStringLiteral("employe"))) {
            auto e = std::make_shared<EmployeVo>();
            e->id = QStringLiteral("E1");
            e->name = QStringLiteral("李四");
            e->sts = QStringLiteral("Y");
            e->employeTypes = std::vector<QString>{QStringLiteral("ET1")};
            employes->add(e);
        }
        routeDictionary(QStringLiteral("biz_materials_source_type"),
                        {{QStringLiteral("D"), QStringLiteral("已领物料"), QString()},
                         {QStringLiteral("S"), QStringLiteral("前道库存"), QString()}});
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kInwareshStockChildrenJson)));
        });
        server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
        const std::shared_ptr<std::atomic<bool>> release = saveGate;
        server.route(QStringLiteral("biz/allocation/w/insert_rs.do"), [release](const RecordedRequest&) {
            while (!release->load())
                QThread::msleep(5);
            return FakeReply::success(JsonValue(JsonObject{{QStringLiteral("id"), QStringLiteral("n-turn")}}),
                                      QStringLiteral("报工成功"));
        });
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        saveGate->store(true);
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }

    static std::shared_ptr<StockVo> node(const char* json = kInwareshStockNodeJson) {
        return std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json))));
    }
    static std::vector<std::shared_ptr<StockVo>> children() {
        std::vector<std::shared_ptr<StockVo>> out;
        const JsonValue list = JsonReader::parse(QString::fromUtf8(kInwareshStockChildrenJson));
        for (const JsonValue& item : list.toArray())
            out.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
        return out;
    }
    InwareshStockDialog* open(InwareshStockDialogInputs inputs) {
        auto* dialog = new InwareshStockDialog(std::move(inputs), clock);
        place(dialog);
        return dialog;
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
    static void type(DecimalBox* box, const QString& text) {
        ASSERT_TRUE(box);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(300));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    static QString materialRow(const StockAllocationVo& record, std::size_t i) {
        const StockConvertVo& row = record.convertList->at(i);
        return inwareshStockText(row.number) + u'/' + inwareshStockText(row.badNumber) + u'/' +
               row.unitId.value_or(QString());
    }

    std::shared_ptr<std::atomic<bool>> saveGate = std::make_shared<std::atomic<bool>>(true);
    QMutex toastMutex;
    QStringList toasts;
    QString folder;
};

}  // namespace

TEST_F(InwareshStockDialogTest, OpensAReportAndBuildsTheMaterialRowsWhenTheMaterialsArrive) {
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.belongItemId = QStringLiteral("I 1");
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    // A dialog host sizes by the hint: the form asks for its whole width.
    EXPECT_EQ(dialog->sizeHint().width(), 1480);

    // The working record as opened; no materials yet, the batch area waits.
    EXPECT_EQ(record.allocType, QStringLiteral("RS"));
    EXPECT_EQ(record.nodeId, QStringLiteral("n-turn"));
    EXPECT_EQ(record.belongItemId, QStringLiteral("I 1"));
    EXPECT_EQ(record.unitId, QStringLiteral("ge"));
    EXPECT_EQ(record.materialSourceType, QStringLiteral("D"));
    EXPECT_EQ(record.filledDate, QStringLiteral("2026-01-01"));
    // No task and no process groups: the rows balance each process.
    EXPECT_FALSE(record.groupNo);
    EXPECT_FALSE(dialog->childrenLoaded());
    EXPECT_EQ(dialog->batchLoadingLabel()->text(), QStringLiteral("正在加载批次..."));
    EXPECT_TRUE(dialog->batchLoadingLabel()->isVisible());
    // One row per process, the alternative at 0.
    ASSERT_TRUE(record.feedbackList);
    ASSERT_EQ(record.feedbackList->size(), 2U);
    EXPECT_EQ(record.feedbackList->at(1).processParentId, QStringLiteral("A"));
    EXPECT_TRUE(dialog->processSection()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return dialog->childrenLoaded(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/benches/r/select_children.ajax"))
                  .first()
                  .queryValue(QStringLiteral("nodeId")),
              "n-turn");
    ASSERT_TRUE(record.convertList);
    ASSERT_EQ(record.convertList->size(), 2U);
    EXPECT_EQ(record.convertList->at(0).sourceNodeId, QStringLiteral("M-steel"));
    EXPECT_EQ(record.convertList->at(1).sourceNodeId, QStringLiteral("M-oil"));
    EXPECT_EQ(record.convertList->at(0).targetNodeId, QStringLiteral("n-turn"));
    EXPECT_EQ(record.convertList->at(0).convertType, QStringLiteral("S"));
    // No count yet: nothing is consumed.
    EXPECT_EQ(materialRow(record, 0), "-/-/kg");
    EXPECT_EQ(dialog->materialTable()->rowCount(), 2);
    EXPECT_EQ(dialog->materialTable()->horizontalHeaderItem(4)->text(), QStringLiteral("已领批次"));
    ASSERT_TRUE(waitUntil([&] { return dialog->batchAreaReady(); }));
    EXPECT_FALSE(dialog->batchLoadingLabel()->isVisible());
    // The waiting amount is the count's hint.
    EXPECT_EQ(dialog->numberInput()->numberBox()->lineEdit()->placeholderText(),
              QStringLiteral("待加工：30"));
}

TEST_F(InwareshStockDialogTest, CountsBadRowsAndUnitsDriveTheMaterialQuantities) {
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();

    type(dialog->numberInput()->numberBox(), QStringLiteral("10"));
    EXPECT_EQ(inwareshStockText(record.number), "10");
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(0).number), "10");
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(1).number), "0");
    EXPECT_EQ(materialRow(record, 0), "-20/-/kg");
    EXPECT_EQ(materialRow(record, 1), "-1/-/kg");

    // Moving 4 to the alternative keeps the process at 10.
    type(dialog->findChild<DecimalBox*>(QStringLiteral("inwareshStockGood_1")), QStringLiteral("4"));
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(0).number), "6");
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(1).number), "4");

    // One bad piece: the rows start over at 10 / 0, the materials cover 11 pieces and repeat
    // the bad share; the defect kind becomes 1.
    type(dialog->findChild<DecimalBox*>(QStringLiteral("inwareshStockBad_0")), QStringLiteral("1"));
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(0).number), "10");
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(1).number), "0");
    EXPECT_EQ(record.feedbackList->at(0).type, std::optional<qint64>(1));
    EXPECT_EQ(materialRow(record, 0), "-22/-2/kg");
    EXPECT_EQ(materialRow(record, 1), "-1.1/-0.1/kg");

    // A new unit converts the count (10 个 are 1 盒, 2 盒 are 20 个); the rows follow it.
    dialog->quantityChanged(Decimal(10), QStringLiteral("he"));
    EXPECT_EQ(inwareshStockText(record.number), "1");
    EXPECT_EQ(record.unitId, QStringLiteral("he"));
    EXPECT_EQ(record.feedbackList->at(0).unitId, QStringLiteral("he"));
    dialog->quantityChanged(Decimal(2), QStringLiteral("he"));
    EXPECT_EQ(inwareshStockText(record.number), "2");
    dialog->quantityChanged(Decimal(2), QStringLiteral("ge"));
    EXPECT_EQ(inwareshStockText(record.number), "20");
    EXPECT_EQ(record.feedbackList->at(0).unitId, QStringLiteral("ge"));
    EXPECT_EQ(inwareshStockText(record.feedbackList->at(0).number), "20");
    EXPECT_EQ(materialRow(record, 0), "-42/-2/kg");
    // The consumption is typed positive and kept negative.
    auto* consume = dialog->findChild<InputUnitNumber2*>(QStringLiteral("inwareshStockConsume_0"));
    ASSERT_TRUE(consume);
    type(consume->numberBox(), QStringLiteral("45"));
    EXPECT_EQ(materialRow(record, 0), "-45/-2/kg");
    shoot(window.get(), QStringLiteral("production_report"));
}

TEST_F(InwareshStockDialogTest, AnOutsourcingNodeReportsRwWithoutProcessesAndAWeightUnitHidesTheWeights) {
    struct Case {
        const char* json;
        const char* allocType;
        bool processes;
        bool weights;
    };
    const Case cases[] = {
        {kInwareshStockNodeJson, "RS", true, true},
        {R"({"id":"n-out","name":"外协热处理","type":"Outsource","unitId":"ge","nodeProcessList":[{"id":"A","name":"淬火"}]})",
         "RW", false, true},
        {R"({"id":"n-melt","name":"熔炼","unitId":"kg"})", "RS", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        InwareshStockDialogInputs inputs;
        inputs.node = node(c.json);
        inputs.children = std::vector<std::shared_ptr<StockVo>>();
        auto* dialog = open(std::move(inputs));
        EXPECT_EQ(dialog->allocationVo()->allocType, QString::fromLatin1(c.allocType));
        const bool rows =
            dialog->allocationVo()->feedbackList && !dialog->allocationVo()->feedbackList->empty();
        EXPECT_EQ(rows, c.processes);
        EXPECT_EQ(dialog->processSection()->isVisibleTo(dialog), c.processes);
        EXPECT_EQ(dialog->weightFields()->isVisibleTo(dialog), c.weights);
        delete dialog;
    }
}

TEST_F(InwareshStockDialogTest, SavePostsTheRecordAndHandsTheReceiptOnce) {
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QStringLiteral(R"({"id":"T 1","code":"PG-1"})")));
    });
    server.route(QStringLiteral("biz/benches/r/load_schedules.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    auto task = std::make_shared<TaskVo>(TaskVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"T 1","code":"PG-1","belongItemId":"I-task","partnerId":"P1","employeId":"E1","unitId":"ge"})"))));
    QList<NodeOperationReceipt> receipts;
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    inputs.task = task;
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    EXPECT_EQ(record.taskId, QStringLiteral("T 1"));
    EXPECT_EQ(record.belongItemId, QStringLiteral("I-task"));
    EXPECT_EQ(record.partnerId, QStringLiteral("P1"));

    // The task content travels with an encoded id; saving waits for it.
    ASSERT_TRUE(waitUntil([&] { return !dialog->taskContent().loading(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/benches/r/load_task.ajax"))
                  .first()
                  .queryValue(QStringLiteral("taskId")),
              "T 1");
    dialog->quantityChanged(Decimal(5), QStringLiteral("ge"));
    // The tag binder binds to the report as it now stands.
    const BizTagBinderOptions& binder = dialog->tagBinder()->options();
    EXPECT_EQ(binder.nodeId, QStringLiteral("n-turn"));
    EXPECT_EQ(binder.taskId, QStringLiteral("T 1"));
    EXPECT_EQ(binder.unitId, QStringLiteral("ge"));
    EXPECT_EQ(inwareshStockText(binder.totalNumber), "5");
    EXPECT_EQ(binder.intent, BizTagBinderIntent::bind);
    EXPECT_FALSE(binder.splitEnabled);
    EXPECT_TRUE(awaitTask(dialog->save()));

    const auto saves = requestsTo(QStringLiteral("biz/allocation/w/insert_rs.do"));
    ASSERT_EQ(saves.size(), 1);
    const JsonObject body = saves[0].json().toObject();
    EXPECT_EQ(body.find(u"nodeId")->toString(), "n-turn");
    EXPECT_EQ(body.find(u"allocType")->toString(), "RS");
    EXPECT_EQ(body.find(u"taskId")->toString(), "T 1");
    EXPECT_EQ(body.find(u"number")->toString(), "5");
    EXPECT_EQ(body.find(u"filledDate")->toString(), "2026-01-01");
    const JsonArray materials = body.find(u"convertList")->toArray();
    ASSERT_EQ(materials.size(), 2);
    EXPECT_EQ(materials[0].toObject().find(u"number")->toString(), "-10");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("报工成功")));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].nodeId(), "n-turn");
    EXPECT_EQ(receipts[0].type(), NodeOperationType::productionFeedback);
    EXPECT_EQ(receipts[0].amount().toString(), "5");
    ASSERT_TRUE(receipts[0].task());
    EXPECT_EQ(receipts[0].task()->taskId, QStringLiteral("T 1"));
    EXPECT_EQ(receipts[0].task()->amount.toString(), "5");
}

TEST_F(InwareshStockDialogTest, SavingStopsAtTheFirstRefusal) {
    // The task content never arrives: nothing is sent.
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "down"); });
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    inputs.task = std::make_shared<TaskVo>(
        TaskVo::fromJson(JsonReader::parse(QStringLiteral(R"({"id":"T9","code":"PG-9"})"))));
    auto* dialog = open(std::move(inputs));
    ASSERT_TRUE(
        waitUntil([&] { return !requestsTo(QStringLiteral("biz/benches/r/load_task.ajax")).isEmpty(); }));
    processEventsFor(std::chrono::milliseconds(50));
    dialog->quantityChanged(Decimal(5), QStringLiteral("ge"));
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("派工内容尚未加载，请稍候")));

    // Without a task: a bad count without an employee is refused by name.
    InwareshStockDialogInputs second;
    second.node = node();
    second.children = children();
    auto* other = open(std::move(second));
    other->quantityChanged(Decimal(5), QStringLiteral("ge"));
    other->rowBadChanged(0, Decimal(1));
    EXPECT_FALSE(awaitTask(other->save()));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("工序【粗车】填写了不良数，必须选择责任员工")));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/w/insert_rs.do")).isEmpty());
}

TEST_F(InwareshStockDialogTest, AReplyForAClosedFormShowsNothingAndHandsNoReceipt) {
    saveGate->store(false);
    int receipts = 0;
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    inputs.onOperationReceipt = [&](const NodeOperationReceipt&) { ++receipts; };
    QPointer<InwareshStockDialog> dialog = open(std::move(inputs));
    dialog->quantityChanged(Decimal(3), QStringLiteral("ge"));
    QCoro::Task<bool> saving = dialog->save();
    ASSERT_TRUE(
        waitUntil([&] { return !requestsTo(QStringLiteral("biz/allocation/w/insert_rs.do")).isEmpty(); }));
    delete dialog.data();
    saveGate->store(true);
    EXPECT_FALSE(awaitTask(std::move(saving)));
    EXPECT_FALSE(shownToasts().contains(QStringLiteral("报工成功")));
    EXPECT_EQ(receipts, 0);
}

TEST_F(InwareshStockDialogTest, TheHistorySwitchShowsTheNodesReports) {
    installDemoFlowFormRoutes(server);
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    auto* dialog = open(std::move(inputs));
    EXPECT_EQ(dialog->historyButton()->text(), QStringLiteral("查看历史记录"));
    EXPECT_FALSE(dialog->historyList());
    dialog->historyButton()->click();
    EXPECT_EQ(dialog->historyButton()->text(), QStringLiteral("关闭历史记录"));
    ASSERT_TRUE(dialog->historyList());
    ASSERT_TRUE(waitUntil([&] { return dialog->historyList()->dataSource()->rows().size() == 2; }));
    dialog->quantityChanged(Decimal(12), QStringLiteral("ge"));
    shoot(window.get(), QStringLiteral("production_report_with_history"));
    dialog->historyButton()->click();
    EXPECT_FALSE(dialog->historyList());
}

TEST_F(InwareshStockDialogTest, TheNodeCardsReportButtonOpensTheReport) {
    NodeOperationOpeners openers;
    EXPECT_FALSE(openers.find(NodeCardButtonId::productIn));
    registerProductionReportOpener(openers);
    const NodeOperationOpener opener = openers.find(NodeCardButtonId::productIn);
    ASSERT_TRUE(opener);
    // Without a card to open from nothing opens.
    NodeOperationLaunchInputs inputs;
    inputs.stock = node();
    EXPECT_EQ(awaitTask(opener(inputs, {})), std::nullopt);
    EXPECT_TRUE(window->findChildren<InwareshStockDialog*>().isEmpty());
}

TEST_F(InwareshStockDialogTest, OneReadTaskTagSetsTheCountTheTaskAndTheBindersReading) {
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QStringLiteral(R"({"id":"T 7","code":"PG-7"})")));
    });
    server.route(QStringLiteral("biz/benches/r/load_schedules.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    auto tag = std::make_shared<BizTagVo>();
    tag->id = QStringLiteral("tag-1");
    tag->tagNo = QStringLiteral("C-0001");
    tag->taskId = QStringLiteral("T 7");
    tag->tagStatusType = QStringLiteral("TASK");
    tag->number = Decimal(8);
    tag->unitId = QStringLiteral("ge");
    InwareshStockDialogInputs inputs;
    inputs.node = node();
    inputs.children = children();
    inputs.presetTags = {tag};
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    // The tag's count and task are the report's from the opening on; the task is loaded.
    EXPECT_EQ(inwareshStockText(record.number), "8");
    EXPECT_EQ(record.taskId, QStringLiteral("T 7"));
    ASSERT_TRUE(record.tagList);
    ASSERT_EQ(record.tagList->size(), 1U);
    EXPECT_EQ(record.tagList->front().nodeId, QStringLiteral("n-turn"));
    EXPECT_EQ(materialRow(record, 0), "-16/-/kg");
    ASSERT_TRUE(
        waitUntil([&] { return !requestsTo(QStringLiteral("biz/benches/r/load_task.ajax")).isEmpty(); }));
    // The binder reads onto the one preset tag and may split it.
    const BizTagBinderOptions& binder = dialog->tagBinder()->options();
    EXPECT_EQ(binder.intent, BizTagBinderIntent::readAppend);
    EXPECT_TRUE(binder.splitEnabled);
    EXPECT_TRUE(binder.initiallyExpanded);
    ASSERT_TRUE(binder.primaryTag);
    EXPECT_EQ(binder.primaryTag->tagNo, QStringLiteral("C-0001"));
}
