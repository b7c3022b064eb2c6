#include "components/desktop/product/node/node_form/production_node_form.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/select_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"

#include "app/components/desktop/product/node/node_form/node_form_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <atomic>
#include <thread>

namespace {

// Main group 1 (two steps), an alternative group 2, and an ungrouped step with an override.
const char* kProductionSteps = R"([
  {"id":"s1","groupNo":1,"name":"粗车","memo":"φ20","requiredFlag":"Y","machineTypeId":"M1","unitPrice":"1.5",
   "nodeProcess":{"id":"o1","nodeId":"N1","baseProcessId":"s1","name":"粗车改","unacceptedUnitPrice":"-5","batchQuantity":"2","batchUnitId":"xiang"}},
  {"id":"s2","groupNo":1,"name":"精车","unitPrice":"2"},
  {"id":"s3","groupNo":2,"name":"铣"},
  {"id":"s4","name":"清洗","nodeProcess":{"id":"o4","toolingCount":3}}])";

class ProductionNodeFormTest : public NodeFormTest {
protected:
    void routeSteps(int status = 200, const char* body = kProductionSteps) {
        server.route(
            QStringLiteral("basic/item_node/r/select_node_process.ajax"),
            [this, status, body](const RecordedRequest&) {
                ++reads;
                if (failReads)
                    return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true}}), 200);
                return FakeReply::json(JsonReader::parse(QString::fromUtf8(body)), status);
            });
    }
    std::shared_ptr<NodeVo> storedNode() {
        auto node = std::make_shared<NodeVo>(QStringLiteral("Production"));
        node->id = QStringLiteral("N1");
        node->name = QStringLiteral("车削");
        node->managedAreaId = QStringLiteral("W1");
        node->processTemplateId = QStringLiteral("T1");
        return node;
    }
    void waitRead(ProductionNodeForm& form) {
        ASSERT_TRUE(waitUntil([&] { return !form.loading(); }));
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QStringList cellTexts(QWidget* root, const QString& text) {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text() == text)
                out << label->text();
        }
        return out;
    }

    std::atomic<int> reads{0};
    std::atomic<bool> failReads{false};
};

TEST_F(ProductionNodeFormTest, ReadsTheTemplatesStepsAndShowsTheTable) {
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    const auto reqs = requestsTo(QStringLiteral("basic/item_node/r/select_node_process.ajax"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].method, QStringLiteral("POST"));
    EXPECT_EQ(reqs[0].queryValue(QStringLiteral("templateId")), QStringLiteral("T1"));
    EXPECT_EQ(reqs[0].queryValue(QStringLiteral("nodeId")), QStringLiteral("N1"));
    ASSERT_TRUE(form->steps());
    EXPECT_EQ(form->steps()->size(), 4u);
    auto* table = form->findChild<FormTableView*>(QStringLiteral("nodeFormProcessTable"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowWidgets().size(), 4);
    EXPECT_EQ(form->frame()->titleText(), QStringLiteral("修改 加工节点"));
    // Group labels on the first step of each group; "同组" in each scheduling column of the rest.
    EXPECT_EQ(cellTexts(table, QStringLiteral("主工序")).size(), 1);
    EXPECT_EQ(cellTexts(table, QStringLiteral("替代工序2")).size(), 1);
    EXPECT_EQ(cellTexts(table, QStringLiteral("未分组")).size(), 1);
    EXPECT_EQ(cellTexts(table, QStringLiteral("同组")).size(), 3);    // row 2, three visible fields
    EXPECT_EQ(cellTexts(table, QStringLiteral("粗车改")).size(), 1);  // override name first
    // The hidden-field note: nothing configured is hidden here (toolingCount is visible).
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("qumHiddenInfo")));
    // The repair price placeholder follows the unaccepted override of -5.
    auto repairs = table->findChildren<DecimalBox*>(QStringLiteral("processRepairUnitPrice"));
    ASSERT_EQ(repairs.size(), 4);
    EXPECT_EQ(repairs[0]->config().placeholder, QStringLiteral("5"));
    EXPECT_EQ(repairs[1]->config().placeholder, QStringLiteral("0"));
    auto unaccepted = table->findChildren<DecimalBox*>(QStringLiteral("processUnacceptedUnitPrice"));
    type(unaccepted[1]->lineEdit(), QStringLiteral("-3.5"));
    EXPECT_EQ(repairs[1]->config().placeholder, QStringLiteral("3.5"));
    form->frame()->resize(1400, 760);
    shoot(form, QStringLiteral("production_node_form"));
}

TEST_F(ProductionNodeFormTest, EditsLandInOverridesAndAreSaved) {
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    auto* table = form->findChild<FormTableView*>(QStringLiteral("nodeFormProcessTable"));
    auto memos = table->findChildren<TextInput*>(QStringLiteral("processMemo"));
    type(memos[1]->lineEdit(), QStringLiteral("R0.8"));
    auto prices = table->findChildren<DecimalBox*>(QStringLiteral("processUnitPrice"));
    type(prices[2]->lineEdit(), QStringLiteral("7"));
    auto counts = table->findChildren<DecimalBox*>(QStringLiteral("qumToolingCount"));
    ASSERT_EQ(counts.size(), 3);  // first rows of groups 1, 2 and the ungrouped one
    type(counts[0]->lineEdit(), QStringLiteral("0"));
    // Emptying the batch quantity clears its unit on the whole group.
    auto batches = table->findChildren<DecimalBox*>(QStringLiteral("qumBatchQuantity"));
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0]->config().value, Decimal(2));
    type(batches[0]->lineEdit(), QString());
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    const auto& steps = *savedNodes[0]->nodeProcessList;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_FALSE(steps[0]->nodeProcess->batchQuantity);
    EXPECT_FALSE(steps[0]->nodeProcess->batchUnitId);
    EXPECT_FALSE(steps[1]->nodeProcess->batchUnitId);
    EXPECT_EQ(steps[1]->nodeProcess->memo, QStringLiteral("R0.8"));
    EXPECT_FALSE(steps[1]->memo);  // the template's value stays
    EXPECT_EQ(steps[2]->nodeProcess->unitPrice, Decimal(7));
    // The group's rule reached both steps of group 1; a 0 typed into the table is kept.
    EXPECT_EQ(steps[0]->nodeProcess->toolingCount, 0);
    EXPECT_EQ(steps[1]->nodeProcess->toolingCount, 0);
    EXPECT_FALSE(steps[2]->nodeProcess->toolingCount);
}

TEST_F(ProductionNodeFormTest, AGroupsMachineTypeChangesOnEveryStepOfTheGroup) {
    LocalBLoC* machineTypes = provider->local(QStringLiteral("machineType"));
    ASSERT_TRUE(machineTypes);
    machineTypes->add(pickerRecord(QStringLiteral("M1"), QStringLiteral("车床")));
    machineTypes->add(pickerRecord(QStringLiteral("M2"), QStringLiteral("铣床")));
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    // The forms' pickers open on the app's clock: wait for the list in real time.
    const auto pick = [&](int row, const QString& label) {
        auto* table = form->findChild<FormTableView*>(QStringLiteral("nodeFormProcessTable"));
        auto pickers = table->findChildren<SelectMachineType*>(QStringLiteral("processMachineType"));
        if (pickers.size() != 4)
            return false;
        SelectBox* box = pickers[row]->picker()->selectBox();
        box->lineEdit()->setFocus(Qt::MouseFocusReason);
        if (!waitUntil([&] { return box->listOpen(); }, std::chrono::seconds(3)))
            return false;
        const QStringList labels = shownLabels(box);
        if (!labels.contains(label))
            return false;
        box->clickRow(int(labels.indexOf(label)));
        closeList();
        processEventsFor(std::chrono::milliseconds(20));
        return true;
    };
    // Group 2 alone takes the type.
    ASSERT_TRUE(pick(2, QStringLiteral("铣床")));
    const auto& steps = *form->steps();
    EXPECT_EQ(steps[2]->nodeProcess->machineTypeId, QStringLiteral("M2"));
    EXPECT_FALSE(steps[1]->nodeProcess);
    EXPECT_FALSE(steps[3]->nodeProcess->machineTypeId);
    // The template's own type of a step clears that step's override instead of copying it.
    ASSERT_TRUE(pick(1, QStringLiteral("车床")));
    EXPECT_FALSE(steps[0]->nodeProcess->machineTypeId);
    EXPECT_EQ(steps[0]->machineTypeId, QStringLiteral("M1"));
    ASSERT_TRUE(steps[1]->nodeProcess);
    EXPECT_EQ(steps[1]->nodeProcess->machineTypeId, QStringLiteral("M1"));
    EXPECT_EQ(steps[2]->nodeProcess->machineTypeId, QStringLiteral("M2"));
}

TEST_F(ProductionNodeFormTest, AFailedReadKeepsRowsBlocksSavingUntilARetry) {
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    failReads = true;
    awaitTask(form->refreshProcess());
    EXPECT_TRUE(form->readFailed());
    EXPECT_EQ(form->steps()->size(), 4u);  // the rows already shown stay
    auto* failed = form->findChild<QLabel*>(QStringLiteral("nodeFormReadFailed"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text(), QStringLiteral("工序读取未完成，已保留输入和已有行。"));
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_TRUE(savedNodes.empty());
    shoot(form, QStringLiteral("production_node_form_read_failed"));
    failReads = false;
    auto* retry = form->findChild<QPushButton*>(QStringLiteral("nodeFormRetryRead"));
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !form->loading() && !form->readFailed(); }));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    EXPECT_EQ(savedNodes.size(), 1u);
}

TEST_F(ProductionNodeFormTest, RestoreKeepsOnlySchedulingRules) {
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    auto* restore = form->findChild<QPushButton*>(QStringLiteral("nodeFormRestore"));
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->text(), QStringLiteral(" 还原"));
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return reads == 2 && !form->loading(); }));
    const auto& steps = *form->steps();
    ASSERT_TRUE(steps[0]->nodeProcess);
    EXPECT_FALSE(steps[0]->nodeProcess->name);  // back to the template's name
    EXPECT_FALSE(steps[0]->nodeProcess->unacceptedUnitPrice);
    EXPECT_EQ(steps[0]->nodeProcess->batchQuantity, Decimal(2));  // rules stay
    EXPECT_EQ(steps[3]->nodeProcess->toolingCount, 3);
    EXPECT_FALSE(steps[1]->nodeProcess);
}

TEST_F(ProductionNodeFormTest, NewNodeReadsWithNullIdAndClearingTheTemplateShowsNoData) {
    routeSteps();
    auto current = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
    current->partName = QStringLiteral("主体");
    current->unitId = QStringLiteral("he");
    view->setCurNodeVo(current);
    auto* form = new ProductionNodeForm(args());
    show(form);
    EXPECT_EQ(form->node()->partName, QStringLiteral("主体"));
    EXPECT_EQ(form->node()->unitId, QStringLiteral("he"));
    EXPECT_EQ(form->frame()->titleText(), QStringLiteral("添加 加工节点"));
    // No template: no read, no table, no "无数据".
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("nodeFormNoData")));
    form->chooseTemplate(QStringLiteral("T 1&x"));
    waitRead(*form);
    const auto reqs = requestsTo(QStringLiteral("basic/item_node/r/select_node_process.ajax"));
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].queryValue(QStringLiteral("nodeId")), QStringLiteral("null"));
    EXPECT_EQ(reqs[0].queryValue(QStringLiteral("templateId")), QStringLiteral("T 1&x"));
    form->chooseTemplate(std::nullopt);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("nodeFormNoData")));
    // Required name and workshop: the save shows the messages and hands nothing back.
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_TRUE(savedNodes.empty());
    auto* area = form->findChild<NodeFormField*>(QStringLiteral("nodeFormManagedAreaField"));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->errorText(), QStringLiteral("此字段为必填项"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(), QStringLiteral("新工序"));
    form->node()->managedAreaId = QStringLiteral("W1");
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    EXPECT_FALSE(savedNodes[0]->nodeProcessList);
    EXPECT_EQ(savedNodes[0]->type, QStringLiteral("Production"));
}

TEST_F(ProductionNodeFormTest, SavingWhileReadingDoesNothing) {
    // Holds the read on the server's thread until released (shared: the handler may outlive the test).
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto releaseGuard = qScopeGuard([released] { *released = true; });
    server.route(QStringLiteral("basic/item_node/r/select_node_process.ajax"),
                 [released](const RecordedRequest&) {
                     for (int i = 0; i < 1000 && !*released; ++i)
                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     return FakeReply::json(JsonReader::parse(QString::fromUtf8(kProductionSteps)));
                 });
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    EXPECT_TRUE(form->loading());
    EXPECT_FALSE(awaitTask(form->frame()->save()));
    EXPECT_TRUE(savedNodes.empty());
    // Template changes are ignored meanwhile.
    form->chooseTemplate(std::nullopt);
    EXPECT_EQ(form->node()->processTemplateId, QStringLiteral("T1"));
    *released = true;
    waitRead(*form);
    EXPECT_TRUE(awaitTask(form->frame()->save()));
}

class ProductionNodeFormNoPriceTest : public ProductionNodeFormTest {
protected:
    ProductionNodeFormNoPriceTest() {
        rights = {QStringLiteral("basic_node_r")};
        visibleFields = QStringLiteral("null");
    }
};

TEST_F(ProductionNodeFormNoPriceTest, PricesReadNoRightAndHiddenRulesAreNoted) {
    routeSteps();
    auto* form = new ProductionNodeForm(args(storedNode()));
    show(form);
    waitRead(*form);
    EXPECT_FALSE(form->priceRight());
    auto* table = form->findChild<FormTableView*>(QStringLiteral("nodeFormProcessTable"));
    EXPECT_EQ(cellTexts(table, QStringLiteral("无权限")).size(), 12);
    EXPECT_EQ(table->currentColumnWidths().size(), 11);
    auto* info = form->findChild<QLabel*>(QStringLiteral("qumHiddenInfo"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(
        info->toolTip().startsWith(QStringLiteral("当前未显示的已配置字段：每批数量 / 单位、需要件数。")));
    shoot(form, QStringLiteral("production_node_form_no_price"));
}

TEST_F(ProductionNodeFormTest, AssembleDiffersInDefaultsRequiredPartNameAndAreas) {
    routeSteps();
    auto current = std::make_shared<NodeVo>(QStringLiteral("Production"));
    current->partName = QStringLiteral("主体");
    current->unitId = QStringLiteral("he");
    view->setCurNodeVo(current);
    auto* form = new ProductionNodeForm(args(), ProductionNodeForm::Kind::assemble);
    show(form);
    EXPECT_EQ(form->node()->type, QStringLiteral("Assemble"));
    EXPECT_TRUE(form->node()->assemble);
    EXPECT_TRUE(form->node()->numable);
    EXPECT_FALSE(form->node()->partName);
    EXPECT_EQ(form->node()->unitId, QStringLiteral("he"));
    type(form->findChild<TextInput*>(QStringLiteral("nodeFormName"))->lineEdit(), QStringLiteral("总装"));
    form->node()->managedAreaId = QStringLiteral("H1");
    EXPECT_FALSE(awaitTask(form->frame()->save()));  // the part name is required here
    auto* part = form->findChild<TextInput*>(QStringLiteral("nodeFormPartName"));
    EXPECT_EQ(part->errorText(), QStringLiteral("此字段为必填项"));
    type(part->lineEdit(), QStringLiteral("底座"));
    EXPECT_TRUE(awaitTask(form->frame()->save()));
    ASSERT_EQ(savedNodes.size(), 1u);
    EXPECT_EQ(savedNodes[0]->partName, QStringLiteral("底座"));
    form->chooseTemplate(QStringLiteral("T1"));
    waitRead(*form);
    auto* table = form->findChild<FormTableView*>(QStringLiteral("nodeFormProcessTable"));
    auto unaccepted = table->findChildren<DecimalBox*>(QStringLiteral("processUnacceptedUnitPrice"));
    type(unaccepted[1]->lineEdit(), QStringLiteral("1.123456"));
    unaccepted[1]->lineEdit()->clearFocus();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(unaccepted[1]->lineEdit()->text(), QStringLiteral("1.1235"));
    shoot(form, QStringLiteral("assemble_node_form"));
}

}  // namespace
