#include "pages/desktop/workbenches/form/add_task_form.h"

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/common/tag/biz_tag_allocation_scan_coordinator.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "dao/common_dao.h"
#include "demo_workbench_routes.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_bloc.h"
#include "utils/app_preferences.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace {

const QString kAddTaskSave = QStringLiteral("biz/benches/w/insert_task_confirm.do");

// A production node making "ge" with two process groups, in area "w1".
const char* kAddTaskProductionJson = R"({"id":"n-weld","name":"焊接","unitId":"ge","type":"Production",
  "itemIds":["I1"],"managedAreaId":"w1","processTemplateId":"pt-1","needAmount":"30",
  "nodeProcessList":[
    {"id":"p1","groupNo":1,"name":"点焊","employeTypeId":"et-1","machineTypeId":"mt-1"},
    {"id":"p2","groupNo":1,"name":"","memo":"满焊","employeTypeId":"et-1"},
    {"id":"p3","groupNo":2,"name":"激光焊","machineTypeId":"mt-2"},
    {"id":"p4","name":"无组"}]})";

const char* kAddTaskPurchaseJson = R"({"id":"n-buy","name":"钢板","unitId":"kg","type":"Purchase","itemIds":["I1"]})";
const char* kAddTaskOutsourceJson = R"({"id":"n-out","name":"电镀","unitId":"ge","type":"Outsource","itemIds":["I1"]})";

// Steel 2 kg a piece (batches A then B), bolts 1 box per 3 pieces.
const char* kAddTaskChildrenJson = R"([
  {"id":"M-steel","name":"钢板","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100.12345",
   "allStockBatchList":[{"nodeId":"M-steel","batchId":"A","stockType":0,"amount":"60"},
                        {"nodeId":"M-steel","batchId":"B","stockType":0,"amount":"40"}],
   "distributedList":[{"batchId":"A","nodeId":"M-steel","nextNodeId":"n-weld","stockType":0,"amount":"6"}]},
  {"id":"M-bolt","name":"螺栓","unitId":"ge","number":"1","baseNum":"3","stockAmount":"500",
   "allStockBatchList":[{"nodeId":"M-bolt","batchId":"C","stockType":0,"amount":"500"}]}])";

class AddTaskFormTest : public FlowFormTest {
protected:
    AddTaskFormTest() {
        rights << QStringLiteral("biz_task_w") << QStringLiteral("biz_purchase_price_w");
    }
    void SetUp() override {
        FlowFormTest::SetUp();
        window->resize(1560, 900);
        if (AppSp::hasPresf()) {
            AppSp::presf().setBool(QStringLiteral("initTaskOutEnabledKey"), true);
            AppSp::presf().setBool(QStringLiteral("initTaskTagBindEnabledKey"), false);
        }
        auto area = std::make_shared<ManagedAreaVo>();
        area->id = QStringLiteral("w1");
        area->name = QStringLiteral("一车间");
        area->managerId = QStringLiteral("u-boss");
        provider->local(QStringLiteral("managedArea"))->add(area);
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kAddTaskChildrenJson)));
        });
    }
    static std::vector<std::shared_ptr<StockVo>> children() {
        std::vector<std::shared_ptr<StockVo>> out;
        const JsonValue list = JsonReader::parse(QString::fromUtf8(kAddTaskChildrenJson));
        for (const JsonValue& item : list.toArray())
            out.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
        return out;
    }
    AddTaskForm* open(AddTaskFormInputs inputs, const char* node = kAddTaskProductionJson) {
        if (!inputs.stockVo)
            inputs.stockVo = stock(node);
        auto* form = new AddTaskForm(std::move(inputs), clock);
        place(form);
        return form;
    }
    JsonObject lastSave() const {
        const auto saves = requestsTo(kAddTaskSave);
        return saves.isEmpty() ? JsonObject() : saves.last().json().toObject();
    }
    static QString number(const std::optional<Decimal>& value) { return value ? value->toString() : "-"; }
};

}  // namespace

TEST_F(AddTaskFormTest, StartsTheTaskFromTheNodeAndItsGroups) {
    AddTaskFormInputs inputs;
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    const TaskVo& task = m.task();
    EXPECT_EQ(form->title(), QStringLiteral("派发工单"));
    EXPECT_EQ(form->maximumWidth(), 1560);
    EXPECT_EQ(task.ownerId, QStringLiteral("u-boss"));
    EXPECT_EQ(task.belongItemId, QStringLiteral("I1"));
    EXPECT_EQ(task.processTemplateId, QStringLiteral("pt-1"));
    EXPECT_EQ(task.groupNo, 1);
    EXPECT_EQ(task.unitId, QStringLiteral("ge"));
    EXPECT_EQ(task.pricingUnitId, QStringLiteral("ge"));
    EXPECT_EQ(m.remainingHint(), QStringLiteral("剩余待派单量：30"));
    // Group 1 only, in the node's order; an empty name takes the node's.
    ASSERT_TRUE(task.processList);
    ASSERT_EQ(task.processList->size(), 2U);
    EXPECT_EQ((*task.processList)[0].baseProcessId, QStringLiteral("p1"));
    EXPECT_EQ((*task.processList)[1].processName, QStringLiteral("焊接"));
    EXPECT_EQ((*task.processList)[1].memo, QStringLiteral("满焊"));
    EXPECT_EQ(m.groupChoices(), (QList<qint64>{1, 2}));
    EXPECT_EQ(AddTaskFormModel::groupLabel(1), QStringLiteral("主工序"));
    EXPECT_EQ(AddTaskFormModel::groupLabel(2), QStringLiteral("替代工序2"));
    auto* group = form->findChild<QComboBox*>(QStringLiteral("add-task-group"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->count(), 2);
    shoot(window.get(), QStringLiteral("add_task_form_production"));

    // Another group rebuilds the processes and clears the assignment on the server.
    m.task().assignedMachineId = QStringLiteral("m-1");
    m.chooseGroup(2);
    ASSERT_EQ(task.processList->size(), 1U);
    EXPECT_EQ((*task.processList)[0].processName, QStringLiteral("激光焊"));
    m.task().number = Decimal(5);
    const JsonObject body = m.requestBody().toObject();
    QStringList keys;
    for (const auto& [key, value] : body)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"taskVo", "allocationList"}));
    const JsonObject taskJson = body.find(u"taskVo")->toObject();
    EXPECT_EQ(text(taskJson, u"assignedEmployeId"), "null");
    EXPECT_EQ(text(taskJson, u"assignedMachineId"), "null");
    EXPECT_TRUE(taskJson.contains(QStringLiteral("assignedEmployeId")));
    EXPECT_EQ(text(taskJson, u"groupNo"), "2");
    EXPECT_EQ(body.find(u"allocationList")->toArray().size(), 0);
}

TEST_F(AddTaskFormTest, ExternalNodesByType) {
    struct Case {
        const char* node;
        QString title;
        int width;
        QString allocType;
        QString party;
        bool priceShown;
    };
    // The user may set purchase prices only.
    const std::vector<Case> cases{
        {kAddTaskPurchaseJson, QStringLiteral("派发采购工单"), 1200, QStringLiteral("CS"), QStringLiteral("supplierId"), true},
        {kAddTaskOutsourceJson, QStringLiteral("派发委外工单"), 1560, QStringLiteral("CW"), QStringLiteral("partnerId"), false},
    };
    for (const Case& c : cases) {
        AddTaskFormInputs inputs;
        inputs.children = std::vector<std::shared_ptr<StockVo>>();
        AddTaskForm* form = open(std::move(inputs), c.node);
        AddTaskFormModel& m = form->model();
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(form->maximumWidth(), c.width);
        EXPECT_EQ(m.allocType(), c.allocType);
        EXPECT_FALSE(m.task().groupNo);
        EXPECT_FALSE(m.task().processList);
        // The start is Beijing wall-clock time: the fake clock's UTC midnight reads 08:00.
        ASSERT_TRUE(m.task().plannedStartTime);
        EXPECT_EQ(m.task().plannedStartTime->toDateTime().time().hour(), 8);
        EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("add-task-planned-start")));
        EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("add-task-employe")));
        EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("add-task-price")) != nullptr, c.priceShown);
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("add-task-price-denied")) != nullptr, !c.priceShown);
        // The trading party is required.
        m.task().number = Decimal(1);
        EXPECT_FALSE(m.validate());
        EXPECT_EQ(m.fieldErrors(), QStringList{c.party});
        if (c.priceShown)
            shoot(window.get(), QStringLiteral("add_task_form_purchase"));
        delete form;
    }
}

TEST_F(AddTaskFormTest, HistoryPriceOfAnotherSupplierSwitchesTheSupplier) {
    AddTaskFormInputs inputs;
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    AddTaskForm* form = open(std::move(inputs), kAddTaskPurchaseJson);
    AddTaskFormModel& m = form->model();
    m.task().supplierId = QStringLiteral("s-1");
    m.priceChanged(Decimal(3), QStringLiteral("kg"), std::nullopt);
    EXPECT_EQ(m.task().supplierId, QStringLiteral("s-1"));
    m.priceChanged(Decimal(4), QStringLiteral("t"), QStringLiteral("s-2"));
    EXPECT_EQ(m.task().supplierId, QStringLiteral("s-2"));
    EXPECT_EQ(number(m.task().singlePrice), "4");
    EXPECT_EQ(m.task().pricingUnitId, QStringLiteral("t"));
}

TEST_F(AddTaskFormTest, RowQuantitiesFollowTheTargetNumber) {
    struct Case {
        Decimal target;
        QString unit;
        QString steel;  // kg
        QString bolt;   // ge
    };
    // 2 kg a piece; a box of bolts per 3 pieces, cut to 6 places; 0 leaves no number.
    const std::vector<Case> cases{
        {Decimal(10), QStringLiteral("ge"), "20", "3.333333"},
        {Decimal(1), QStringLiteral("he"), "20", "3.333333"},
        {Decimal(0), QStringLiteral("ge"), "-", "-"},
    };
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.outwarehsEnabled = true;
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    ASSERT_EQ(m.rows().size(), 2U);
    for (const Case& c : cases) {
        m.numberChanged(c.target, c.unit);
        EXPECT_EQ(number(m.rows()[0]->number), c.steel) << c.target.toString().toStdString();
        EXPECT_EQ(number(m.rows()[1]->number), c.bolt) << c.target.toString().toStdString();
    }
    // A row in tonnes divides by 1000 and cuts to 4 places.
    m.rowQuantityChanged(0, std::nullopt, QStringLiteral("t"));
    m.numberChanged(Decimal(10), QStringLiteral("ge"));
    EXPECT_EQ(number(m.rows()[0]->number), "0.02");
    // The numbers leave negated; a row without number goes out as null.
    m.rowQuantityChanged(1, std::nullopt, QStringLiteral("ge"));
    const JsonArray rows = m.requestBody().toObject().find(u"allocationList")->toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "-0.02");
    EXPECT_EQ(text(rows[0].toObject(), u"allocType"), "CS");
    EXPECT_EQ(text(rows[0].toObject(), u"relatedNodeId"), "n-weld");
    EXPECT_EQ(text(rows[1].toObject(), u"number"), "null");
}

TEST_F(AddTaskFormTest, SwitchingIssueOffClearsRowsAndOnRecomputesThem) {
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.outwarehsEnabled = true;
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    m.numberChanged(Decimal(10), QStringLiteral("ge"));
    ASSERT_TRUE(waitUntil([&] { return m.rows()[0]->batchId == QStringLiteral("A"); }));
    EXPECT_TRUE(m.scanRegistered());
    m.setOutwarehsEnabled(false);
    EXPECT_FALSE(m.rows()[0]->number);
    // Off: the batches are what was issued to this node.
    EXPECT_EQ(m.batchCandidates(0).size(), 1U);
    EXPECT_EQ(m.batchPickerKey(0), QStringLiteral("M-steel_alloc"));
    EXPECT_EQ(AppSp::presf().getBool(QStringLiteral("initTaskOutEnabledKey")), false);
    ASSERT_TRUE(waitUntil([&] {
        return form->materialTable() && form->materialTable()->horizontalHeaderItem(7)->text() == QStringLiteral("已领批次");
    }));
    // Task tag binding drops the tag column and the form's card consumer.
    m.setTaskTagBindEnabled(true);
    EXPECT_FALSE(m.scanRegistered());
    EXPECT_TRUE(m.task().tagList);
    ASSERT_TRUE(waitUntil([&] { return form->materialTable() && form->materialTable()->columnCount() == 8; }));
    EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("add-task-task-tags")));
    shoot(window.get(), QStringLiteral("add_task_form_task_tags"));
    // On again: tag binding off, the consumer back, the numbers recomputed.
    m.setOutwarehsEnabled(true);
    EXPECT_FALSE(m.taskTagBindEnabled());
    EXPECT_FALSE(m.task().tagList);
    EXPECT_TRUE(m.scanRegistered());
    EXPECT_EQ(number(m.rows()[0]->number), "20");
    EXPECT_EQ(m.batchPickerKey(0), QStringLiteral("M-steel_convert"));
}

TEST_F(AddTaskFormTest, RememberedSwitchesPresetTheNextFormUnlessTheOpenerGivesThem) {
    AppSp::presf().setBool(QStringLiteral("initTaskOutEnabledKey"), false);
    AppSp::presf().setBool(QStringLiteral("initTaskTagBindEnabledKey"), true);
    AddTaskFormInputs remembered;
    remembered.children = children();
    AddTaskForm* first = open(remembered);
    EXPECT_FALSE(first->model().outwarehsEnabled());
    EXPECT_TRUE(first->model().taskTagBindEnabled());
    AddTaskFormInputs given = remembered;
    given.outwarehsEnabled = true;
    AddTaskForm* second = open(given);
    EXPECT_TRUE(second->model().outwarehsEnabled());
    EXPECT_FALSE(second->model().taskTagBindEnabled());
}

TEST_F(AddTaskFormTest, OpeningTagPlacesItselfAndGivesTheTaskNumber) {
    // Tag of 12 kg steel, batch B: the task number is 12 ÷ 2 = 6 pieces.
    BizTagVo tag;
    tag.cardNo = QStringLiteral("04A1B2C3D4E5F6");
    tag.nodeId = QStringLiteral("M-steel");
    tag.batchId = QStringLiteral("B");
    tag.batchCode = QStringLiteral("B-001");
    tag.shelfId = QStringLiteral("sh-1");
    tag.number = Decimal(12);
    tag.unitId = QStringLiteral("kg");
    tag.realAmount = Decimal(12);
    tag.tagStatusType = QStringLiteral("STOCK");
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.tagList = {tag};
    inputs.outwarehsEnabled = true;
    inputs.taskTagBindEnabled = false;
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    EXPECT_TRUE(m.openedFromTag());
    EXPECT_EQ(m.anchorRow(), 0);
    EXPECT_EQ(m.selectedRow(), 0);
    EXPECT_EQ(m.rows()[0]->batchId, QStringLiteral("B"));
    EXPECT_EQ(m.rows()[0]->shelfId, QStringLiteral("sh-1"));
    ASSERT_TRUE(m.rows()[0]->tagList);
    EXPECT_EQ(m.rows()[0]->tagList->size(), 1U);
    EXPECT_EQ(number(m.task().number), "6");
    EXPECT_EQ(number(m.task().realAmount), "6");
    EXPECT_EQ(number(m.rows()[0]->number), "12");
    // B is not the earliest steel batch: the FIFO question comes first.
    EXPECT_TRUE(m.hasLaterFifoBatchSelection());
}

TEST_F(AddTaskFormTest, RowQuantityFromTagsCountsEachTagInTheRowUnit) {
    // Bolts: one tag of 1 box (10 ge) and one of 5 ge; the row counts 15 ge, not 6.
    BizTagVo source;
    source.cardNo = QStringLiteral("04000000000001");
    source.nodeId = QStringLiteral("M-steel");
    source.number = Decimal(2);
    source.unitId = QStringLiteral("kg");
    source.realAmount = Decimal(2);
    source.tagStatusType = QStringLiteral("STOCK");
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.tagList = {source};
    inputs.outwarehsEnabled = true;
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    std::vector<BizTagVo> bolts(2);
    bolts[0].nodeId = QStringLiteral("M-bolt");
    bolts[0].number = Decimal(1);
    bolts[0].unitId = QStringLiteral("he");
    bolts[1].nodeId = QStringLiteral("M-bolt");
    bolts[1].number = Decimal(5);
    bolts[1].unitId = QStringLiteral("ge");
    BizTagBinderConfig bound;
    bound.tags = BizTagList{std::make_shared<BizTagVo>(bolts[0]), std::make_shared<BizTagVo>(bolts[1])};
    m.controller(1)->configure(bound);
    m.handleAllocationTagBound({1, true});
    EXPECT_EQ(number(m.rows()[1]->number), "15");
    EXPECT_EQ(number(m.rows()[1]->realAmount), "15");
}

TEST_F(AddTaskFormTest, SaveSendsTaskAndRowsAndHandsTheReceipt) {
    routeSave(kAddTaskSave, QStringLiteral("派工成功"),
              JsonReader::parse(QStringLiteral(
                  R"({"task":{"id":"t9","planTime":"2026-01-05T17:00:00","commonCycleInitializationResult":"UPDATED"}})")));
    QList<NodeOperationReceipt> receipts;
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.outwarehsEnabled = true;
    inputs.onReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    // Nothing typed: the required target is refused and nothing is sent.
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::invalid);
    EXPECT_TRUE(m.fieldErrors().contains(QStringLiteral("number")));
    EXPECT_TRUE(requestsTo(kAddTaskSave).isEmpty());
    m.numberChanged(Decimal(10), QStringLiteral("ge"));
    ASSERT_TRUE(waitUntil([&] { return m.rows()[0]->batchId == QStringLiteral("A"); }));
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::saved);
    const JsonObject body = lastSave();
    const JsonObject task = body.find(u"taskVo")->toObject();
    EXPECT_EQ(text(task, u"nodeId"), "n-weld");
    EXPECT_EQ(text(task, u"number"), "10");
    EXPECT_EQ(text(task, u"ownerId"), "u-boss");
    EXPECT_EQ(text(task, u"tagList"), "null");
    const JsonArray rows = body.find(u"allocationList")->toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "-20");
    EXPECT_EQ(text(rows[0].toObject(), u"batchId"), "A");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("派工成功；已更新常用周期")));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::dispatch);
    ASSERT_TRUE(receipts[0].task());
    EXPECT_TRUE(receipts[0].task()->created);
    EXPECT_EQ(receipts[0].task()->amount, Decimal(10));
    EXPECT_EQ(receipts[0].task()->planTime, m.task().planTime);
    EXPECT_EQ(receipts[0].targetAmount(), Decimal(10));
    ASSERT_EQ(receipts[0].lines().size(), 2U);
    EXPECT_EQ(receipts[0].lines()[0].amount, Decimal(20));
}

TEST_F(AddTaskFormTest, RefusalsAndLostRepliesKeepEveryInput) {
    int sends = 0;
    server.route(kAddTaskSave, [&sends](const RecordedRequest&) {
        ++sends;
        return sends == 1 ? FakeReply::businessError(QStringLiteral("库存不足")) : FakeReply::text(500, "down");
    });
    int checks = 0;
    AddTaskFormInputs inputs;
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    inputs.initialNumber = Decimal(4);
    inputs.callout = QStringLiteral("原准备版本的未覆盖量仅供参考");
    inputs.beforeSave = [&checks]() -> QCoro::Task<std::optional<QString>> {
        ++checks;
        if (checks == 1)
            co_return QStringLiteral("当前派工覆盖已变化或无法核实，请重新准备后核对补单；未创建派工单。");
        co_return std::nullopt;
    };
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    EXPECT_EQ(number(m.task().number), "4");
    // The check refuses: its text shows, nothing is sent.
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::refused);
    EXPECT_EQ(sends, 0);
    EXPECT_TRUE(m.notice().startsWith(QStringLiteral("当前派工覆盖已变化")));
    // The server refuses: the dialog stays with its input.
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::failed);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(number(m.task().number), "4");
    // No usable reply: the notice, never resent by itself.
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::failed);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(m.notice(), AddTaskFormModel::lostReplyNotice());
    EXPECT_FALSE(m.saving());
    ASSERT_TRUE(waitUntil([&] {
        auto* notice = form->findChild<QLabel*>(QStringLiteral("add-task-notice"));
        return notice && notice->text() == AddTaskFormModel::lostReplyNotice();
    }));
}

TEST_F(AddTaskFormTest, LoadsTheMaterialsWhenNotGivenAndOpensByName) {
    RoutePageRegistry screens;
    AddTaskForm::registerRoute(screens);
    // The tag dialog's request opens the real form on the option's node.
    GlobalTagActionFormRequest request;
    request.screen = QStringLiteral("AddTaskForm");
    request.node = stock(kAddTaskProductionJson);
    request.issueMaterial = true;
    RoutePageContext context = request.routeContext();
    QWidget* built = screens.build(context, window.get());
    auto* form = qobject_cast<AddTaskForm*>(built);
    ASSERT_TRUE(form);
    place(form);
    ASSERT_TRUE(waitUntil([&] { return form->model().rows().size() == 2; }));
    EXPECT_EQ(form->model().children()[1]->name, QStringLiteral("螺栓"));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/benches/r/select_children.ajax")).size(), 1);
    // Without a node the placeholder stands.
    RoutePageContext empty;
    empty.screen = QStringLiteral("AddTaskForm");
    QWidget* placeholder = screens.build(empty, window.get());
    EXPECT_FALSE(qobject_cast<AddTaskForm*>(placeholder));
    delete placeholder;
}

TEST_F(AddTaskFormTest, LaterBatchAsksFirstAndCancellingSendsNothing) {
    routeSave(kAddTaskSave, QStringLiteral("派工成功"));
    AddTaskFormInputs inputs;
    inputs.children = children();
    inputs.outwarehsEnabled = true;
    AddTaskForm* form = open(std::move(inputs));
    AddTaskFormModel& m = form->model();
    m.numberChanged(Decimal(10), QStringLiteral("ge"));
    ASSERT_TRUE(waitUntil([&] { return m.rows()[0]->batchId == QStringLiteral("A"); }));
    EXPECT_FALSE(m.hasLaterFifoBatchSelection());
    m.rowBatchChosen(0, QStringLiteral("B"));
    EXPECT_TRUE(m.hasLaterFifoBatchSelection());
    int asked = 0;
    bool answer = false;
    auto confirm = [&asked, &answer]() -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    };
    EXPECT_EQ(awaitTask(m.save(confirm)), AddTaskSaveOutcome::cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(requestsTo(kAddTaskSave).isEmpty());
    answer = true;
    EXPECT_EQ(awaitTask(m.save(confirm)), AddTaskSaveOutcome::saved);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(requestsTo(kAddTaskSave).size(), 1);
    // Without automatic issue there is no question.
    m.setOutwarehsEnabled(false);
    m.rowBatchChosen(0, QStringLiteral("B"));
    EXPECT_FALSE(m.hasLaterFifoBatchSelection());
}

TEST_F(AddTaskFormTest, DemoStoresTheDispatchedTaskAndAnswersItsReturn) {
    installDemoWorkbenchRoutes(server);
    AddTaskFormInputs inputs;
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    AddTaskForm* form = open(std::move(inputs), kAddTaskOutsourceJson);
    AddTaskFormModel& m = form->model();
    m.task().number = Decimal(8);
    m.task().partnerId = QStringLiteral("pa-1");
    // The model's save: the cycle block's own check is the dialog's.
    EXPECT_EQ(awaitTask(m.save({})), AddTaskSaveOutcome::saved);
    // The demo answers the expected return a week after the start and records the cycle.
    ASSERT_TRUE(m.task().planTime);
    EXPECT_EQ(m.task().plannedStartTime->toDateTime().daysTo(m.task().planTime->toDateTime()), 7);
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("派工成功；已记录常用周期")));
    // The second dispatch keeps the recorded cycle.
    EXPECT_EQ(awaitTask(m.save({})), AddTaskSaveOutcome::saved);
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("派工成功；原常用周期已保留")));
    // The dialog refuses while the cycle block holds no valid cycle.
    EXPECT_EQ(awaitTask(form->save()), AddTaskSaveOutcome::invalid);
    const JsonObject sent = lastSave().find(u"taskVo")->toObject();
    EXPECT_EQ(text(sent, u"partnerId"), "pa-1");
    EXPECT_EQ(text(sent, u"number"), "8");
    // A positive stock-out row is refused.
    JsonObject body;
    body.insert(QStringLiteral("taskVo"), m.task().toJson());
    body.insert(QStringLiteral("allocationList"),
                JsonValue(JsonArray{JsonValue(JsonObject{{QStringLiteral("number"), JsonValue(QStringLiteral("3"))}})}));
    const CommonMessage refused = awaitTask(CommonDao::doSave(kAddTaskSave, JsonValue(body)));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(requestsTo(kAddTaskSave).size(), 3);
}
