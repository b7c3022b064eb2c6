#include "components/mobile/workbenches/forms/add_task_form_mobile.h"

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/workbenches/grouped_task_schedule.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/local_unit_bloc.h"
#include "model/biz/task_vo.h"
#include "utils/app_preferences.h"

#include <QLabel>
#include <QPushButton>

namespace {

const char* kAddTaskMobileNodeJson = R"({"id":"n-weld","name":"焊接","unitId":"ge","type":"Production","itemIds":["I1"]})";
const char* kAddTaskMobilePurchaseJson = R"({"id":"n-buy","name":"钢板","unitId":"kg","type":"Purchase","itemIds":["I1"]})";
const char* kAddTaskMobileCheckJson = R"({"id":"n-chk","name":"检验","unitId":"ge","type":"Check","itemIds":["I1"]})";

// Steel 2 kg a piece with a unit weight; a stock with five decimals.
const char* kAddTaskMobileChildrenJson = R"([
  {"id":"M-steel","name":"钢板","unitId":"ge","number":"2","baseNum":"1","stockAmount":"100.12345",
   "singleWeight":"0.5","allStockBatchList":[{"nodeId":"M-steel","batchId":"A","stockType":0,"amount":"60"}]}])";

class AddTaskFormMobileTest : public FlowFormTest {
protected:
    AddTaskFormMobileTest() { rights << QStringLiteral("biz_task_w"); }
    void SetUp() override {
        FlowFormTest::SetUp();
        window->resize(420, 1400);
        AppSp::presf().setBool(QStringLiteral("initTaskOutEnabledKey"), true);
        AppSp::presf().setBool(QStringLiteral("initTaskTagBindEnabledKey"), false);
        std::dynamic_pointer_cast<UnitVo>(provider->unitBloc().get(QStringLiteral("kg")))->defaultUnit = true;
    }
    AddTaskFormMobile* open(const char* node, bool withChildren = true,
                            std::function<void(const NodeOperationReceipt&)> onReceipt = {}) {
        AddTaskFormInputs inputs;
        inputs.stockVo = stock(node);
        inputs.onReceipt = std::move(onReceipt);
        std::vector<std::shared_ptr<StockVo>> children;
        if (withChildren) {
            const JsonValue list = JsonReader::parse(QString::fromUtf8(kAddTaskMobileChildrenJson));
            for (const JsonValue& item : list.toArray())
                children.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
        }
        inputs.children = children;
        auto* page = new AddTaskFormMobile(std::move(inputs), clock);
        place(page);
        return page;
    }
};

}  // namespace

TEST_F(AddTaskFormMobileTest, ProductionPageShowsTheAssignmentCardAndMaterialItems) {
    AddTaskFormMobile* page = open(kAddTaskMobileNodeJson);
    AddTaskFormModel& m = page->model();
    EXPECT_EQ(page->title(), QStringLiteral("派发工单"));
    // Every production task has group 1: the card shows even without processes.
    auto* schedule = page->findChild<GroupedTaskScheduleMobile*>();
    ASSERT_TRUE(schedule);
    EXPECT_TRUE(schedule->rules().machineRowShown);
    EXPECT_FALSE(schedule->rules().summaryShown);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("grouped-schedule-mobile-machine")));
    // The mobile shows "领料员工" for every node type and 4 decimals of the stock.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("add-task-mobile-employe")));
    auto* stats = page->findChild<QWidget*>(QStringLiteral("add-task-mobile-stats-0"));
    ASSERT_TRUE(stats);
    QStringList shown;
    for (QLabel* label : stats->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("100.123"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("100.12345")));
    // Mobile rows start with the default weight unit.
    EXPECT_EQ(m.rows()[0]->secUnitId, QStringLiteral("kg"));
    m.numberChanged(Decimal(3), QStringLiteral("ge"));
    EXPECT_EQ(m.rows()[0]->number, Decimal(6));
    shoot(window.get(), QStringLiteral("add_task_form_mobile"));

    // Off: "已领批次", the switch "绑定标签"; the weights computed in the default weight unit.
    m.setOutwarehsEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("add-task-mobile-tag-bind")); }));
    m.setOutwarehsEnabled(true);
    m.rowQuantityChanged(0, Decimal(4), QStringLiteral("ge"));
    m.rowWeightChanged(0, std::nullopt, std::nullopt);
    m.calculateNumberByWeight(0, true);
    EXPECT_EQ(m.rows()[0]->secUnitId, QStringLiteral("kg"));
    EXPECT_EQ(m.rows()[0]->secNumber, Decimal(2));
}

TEST_F(AddTaskFormMobileTest, NodeTypesDecideTheCards) {
    AddTaskFormMobile* purchase = open(kAddTaskMobilePurchaseJson, false);
    EXPECT_EQ(purchase->title(), QStringLiteral("派发采购工单"));
    EXPECT_FALSE(purchase->findChild<GroupedTaskScheduleMobile*>());
    EXPECT_FALSE(purchase->findChild<QWidget*>(QStringLiteral("add-task-mobile-planned-start")));
    EXPECT_TRUE(purchase->findChild<QWidget*>(QStringLiteral("add-task-mobile-party")));
    // Without the purchase price right the price reads "无权限".
    EXPECT_TRUE(purchase->findChild<QLabel*>(QStringLiteral("add-task-mobile-price-denied")));
    delete purchase;
    AddTaskFormMobile* check = open(kAddTaskMobileCheckJson, false);
    auto* schedule = check->findChild<GroupedTaskScheduleMobile*>();
    ASSERT_TRUE(schedule);
    EXPECT_FALSE(schedule->rules().machineRowShown);
    EXPECT_FALSE(check->findChild<QWidget*>(QStringLiteral("grouped-schedule-mobile-machine")));
}

TEST_F(AddTaskFormMobileTest, SaveButtonReadsSavingWhileTheRequestRuns) {
    saveGate->store(false);
    routeSave(QStringLiteral("biz/benches/w/insert_task_confirm.do"), QStringLiteral("派工成功"));
    AddTaskFormMobile* page = open(kAddTaskMobileNodeJson);
    AddTaskFormModel& m = page->model();
    m.numberChanged(Decimal(3), QStringLiteral("ge"));
    auto saving = page->submit();
    ASSERT_TRUE(waitUntil([&] { return page->saveButton() && page->saveButton()->text() == QStringLiteral("保存中..."); }));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    saveGate->store(true);
    EXPECT_EQ(awaitTask(std::move(saving)), AddTaskSaveOutcome::saved);
    EXPECT_EQ(requestsTo(QStringLiteral("biz/benches/w/insert_task_confirm.do")).size(), 1);
}

// A page closed while its request runs hands over no receipt, but a saved task is still announced.
TEST_F(AddTaskFormMobileTest, PageClosedDuringTheSaveStillShowsTheSuccessToastAlone) {
    const struct {
        bool success;
        bool toast;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        saveGate->store(false);
        const std::shared_ptr<std::atomic<bool>> release = saveGate;
        const bool success = c.success;
        server.route(QStringLiteral("biz/benches/w/insert_task_confirm.do"), [release, success](const RecordedRequest&) {
            while (!release->load())
                QThread::msleep(5);
            return success ? FakeReply::success({}, QStringLiteral("派工成功")) : FakeReply::failure(QStringLiteral("已有派工"));
        });
        bool received = false;
        AddTaskFormMobile* page =
            open(kAddTaskMobileNodeJson, true, [&received](const NodeOperationReceipt&) { received = true; });
        AddTaskFormModel& m = page->model();
        m.numberChanged(Decimal(3), QStringLiteral("ge"));
        auto saving = page->submit();
        ASSERT_TRUE(waitUntil([&] { return m.saving(); }));
        delete page;
        saveGate->store(true);
        EXPECT_EQ(awaitTask(std::move(saving)), AddTaskSaveOutcome::ignored) << c.success;
        EXPECT_EQ(shownToasts().contains(QStringLiteral("派工成功")), c.toast) << c.success;
        EXPECT_FALSE(received);
        QMutexLocker lock(&toastMutex);
        toasts.clear();
    }
}

// Every required field's title carries the red mark, also inputs that do not know they are required.
TEST_F(AddTaskFormMobileTest, RequiredTaskFieldsAreMarked) {
    AddTaskFormMobile* page = open(kAddTaskMobileNodeJson, false);
    QMap<QString, bool> marks;
    for (FormLabelMobile* label : page->findChildren<FormLabelMobile*>()) {
        if (label->child())
            marks.insert(label->child()->objectName(), label->requiredMark());
    }
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("add-task-mobile-number"), true},  {QStringLiteral("add-task-mobile-item"), true},
        {QStringLiteral("add-task-mobile-planned-start"), true}, {QStringLiteral("add-task-mobile-plan-time"), false},
        {QStringLiteral("add-task-mobile-code"), false},   {QStringLiteral("add-task-mobile-memo"), false}};
    for (const auto& [name, required] : cases) {
        ASSERT_TRUE(marks.contains(name)) << name.toStdString();
        EXPECT_EQ(marks.value(name), required) << name.toStdString();
    }
}

TEST(ProcessChainMobileTest, ChevronsBetweenLabelsOrNotSet) {
    ProcessChainMobile three({QStringLiteral("粗车"), QStringLiteral("精车"), QStringLiteral("磨削")});
    EXPECT_EQ(three.findChildren<QLabel*>(QStringLiteral("process-chain-mobile-chevron")).size(), 2);
    EXPECT_EQ(three.findChildren<QLabel*>(QStringLiteral("process-chain-mobile-label")).size(), 3);
    ProcessChainMobile none({});
    ASSERT_EQ(none.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(none.findChildren<QLabel*>().first()->text(), QStringLiteral("未设置"));
}
