#include "components/desktop/product/forms/outwarehs_stock_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "flow_form_test_support.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

namespace {

// 冲压 (counted in 个, 2 of them make 1 of the next node) with two batches in stock and one
// process step, handed on to 焊接.
const char* kStockOutNodeJson = R"({"id":"n-press","name":"冲压","unitId":"ge","number":"2","baseNum":"1",
  "sourceNodeId":"s-press","teamId":"TM","employeTypeId":"ET","singleWeight":"1","singleWeightUnitId":"kg",
  "nodeProcessList":[{"id":"bp-1","name":"冲孔","templateId":"tp-1","teamId":"TM2","employeTypeId":"ET2",
                      "unacceptedUnitPrice":"0.3"}],
  "allStockBatchList":[{"nodeId":"n-press","batchId":"A","stockType":0,"amount":"60"},
                       {"nodeId":"n-press","batchId":"B","stockType":0,"amount":"40"}]})";

std::shared_ptr<NodeVo> stockOutNext(const char* type = "Production") {
    auto next = std::make_shared<NodeVo>(QString::fromUtf8(type));
    next->id = QStringLiteral("n-weld");
    next->name = QStringLiteral("焊接");
    return next;
}

BizTagRef stockOutTag(const char* id, const char* number, const char* unitId, const char* shelf = nullptr,
                      const char* partner = nullptr) {
    auto tag = std::make_shared<BizTagVo>();
    tag->id = QString::fromUtf8(id);
    tag->tagNo = QString::fromUtf8(id);
    tag->number = Decimal::parse(QString::fromUtf8(number));
    tag->unitId = QString::fromUtf8(unitId);
    if (shelf)
        tag->shelfId = QString::fromUtf8(shelf);
    if (partner)
        tag->partnerId = QString::fromUtf8(partner);
    tag->taskId = QStringLiteral("T-old");
    return tag;
}

class OutwarehsStockDialogTest : public FlowFormTest {
protected:
    void SetUp() override {
        FlowFormTest::SetUp();
        routeSave(QStringLiteral("biz/allocation/w/insert.do"), QStringLiteral("出料成功"));
        routeSave(QStringLiteral("biz/allocation/bw/scrap.do"), QStringLiteral("退回成功"));
        server.route(QStringLiteral("biz/batch/r/select_used_distributed_list.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    }
    OutwarehsStockDialog* open(OutwarehsStockDialogInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kStockOutNodeJson);
        if (!inputs.nextNode)
            inputs.nextNode = stockOutNext();
        auto* dialog = new OutwarehsStockDialog(std::move(inputs), clock);
        place(dialog);
        return dialog;
    }
    RecordedRequest lastSaveTo(const QString& path) const {
        const auto saves = requestsTo(path);
        return saves.isEmpty() ? RecordedRequest() : saves.last();
    }
};

}  // namespace

TEST_F(OutwarehsStockDialogTest, AStockOutPostsTheNegativeCountAndHandsTheTargetAmount) {
    QList<NodeOperationReceipt> receipts;
    OutwarehsStockDialogInputs inputs;
    inputs.belongItemId = QStringLiteral("I1");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("生产出料"));
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认出料"));
    EXPECT_FALSE(dialog->stateField());
    // Nothing typed: the quantity is required.
    EXPECT_FALSE(awaitTask(dialog->save()));
    type(dialog->numberInput()->numberBox(), QStringLiteral("5"));
    EXPECT_EQ(dialog->allocationVo()->number, Decimal(-5));
    ASSERT_TRUE(waitUntil([&] { return dialog->allocationVo()->batchId == QStringLiteral("A"); }));
    shoot(window.get(), QStringLiteral("stock_out"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    const JsonObject body = lastSaveTo(QStringLiteral("biz/allocation/w/insert.do")).json().toObject();
    EXPECT_EQ(text(body, u"allocType"), "CS");
    EXPECT_EQ(text(body, u"number"), "-5");
    EXPECT_EQ(text(body, u"relatedNodeId"), "n-weld");
    EXPECT_EQ(text(body, u"feedbackList"), "null");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::stockOut);
    EXPECT_EQ(receipts[0].targetNodeId(), QStringLiteral("n-weld"));
    EXPECT_EQ(receipts[0].amount(), Decimal(5));
    // 5 of 冲压 at 2 per 1: 2.5 of 焊接.
    EXPECT_EQ(receipts[0].targetAmount(), Decimal::parse(QStringLiteral("2.5")));
}

TEST_F(OutwarehsStockDialogTest, ABadReturnIsScrapWithItsFeedbackAndSwitchingBackResetsTheState) {
    QList<NodeOperationReceipt> receipts;
    OutwarehsStockDialogInputs inputs;
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    StockOutSession& session = dialog->session();
    dialog->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->stateField() != nullptr; }));
    EXPECT_EQ(session.allocType(), QStringLiteral("RST"));
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认退回"));
    session.quantityChanged(Decimal(5), QStringLiteral("ge"));
    session.returnStateChosen(1);
    ASSERT_TRUE(waitUntil([&] { return dialog->processField() != nullptr; }));
    ASSERT_TRUE(session.selectedProcess());
    EXPECT_EQ(session.selectedProcess()->id, QStringLiteral("bp-1"));
    // Without an employee a bad return does not validate.
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_EQ(dialog->whoField()->errorText(), QStringLiteral("此字段为必填项"));
    session.employeChosen(QStringLiteral("E1"));
    shoot(window.get(), QStringLiteral("stock_out_return"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    const JsonObject body = lastSaveTo(QStringLiteral("biz/allocation/bw/scrap.do")).json().toObject();
    EXPECT_EQ(text(body, u"allocType"), "RST");
    EXPECT_EQ(text(body, u"number"), "5");
    EXPECT_EQ(text(body, u"stockType"), "1");
    const JsonArray feedback = body.find(u"feedbackList")->toArray();
    ASSERT_EQ(feedback.size(), 1);
    const JsonObject row = feedback[0].toObject();
    EXPECT_EQ(text(row, u"baseProcessId"), "bp-1");
    EXPECT_EQ(text(row, u"templateId"), "tp-1");
    EXPECT_EQ(text(row, u"teamId"), "TM2");
    EXPECT_EQ(text(row, u"employeTypeId"), "ET2");
    EXPECT_EQ(text(row, u"employeId"), "E1");
    EXPECT_EQ(text(row, u"nodeId"), "n-press");
    EXPECT_EQ(text(row, u"sourceNodeId"), "s-press");
    EXPECT_EQ(text(row, u"number"), "5");
    EXPECT_EQ(text(row, u"processName"), "冲孔");
    EXPECT_EQ(text(row, u"singlePrice"), "0.3");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].amount(), Decimal(-5));
    EXPECT_EQ(receipts[0].sourceStockType(), 1);

    // Back to stock-out: the bad state and its step are gone, so the stock-out is no scrap.
    dialog->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->stateField(); }));
    EXPECT_EQ(session.record()->stockType, 0);
    EXPECT_FALSE(session.selectedProcess());
    EXPECT_FALSE(dialog->processField());
    EXPECT_EQ(session.savePath(), QStringLiteral("biz/allocation/w/insert.do"));
}

TEST_F(OutwarehsStockDialogTest, PresetTagsSumAsBaseAmountsTakeTheFirstShelfAndTheProcessor) {
    OutwarehsStockDialogInputs inputs;
    inputs.nextNode = stockOutNext("Outsource");
    inputs.presetTags = {stockOutTag("A", "3", "ge", nullptr, "P1"), stockOutTag("B", "1", "he", "SH-2")};
    auto* dialog = open(std::move(inputs));
    StockOutSession& session = dialog->session();
    const StockAllocationVo& record = *dialog->allocationVo();
    // 3 个 and 1 盒 of 10: 13, held negative.
    EXPECT_EQ(record.number, Decimal(-13));
    EXPECT_EQ(record.shelfId, QStringLiteral("SH-2"));
    EXPECT_EQ(record.partnerId, QStringLiteral("P1"));
    EXPECT_EQ(session.allocType(), QStringLiteral("CW"));
    EXPECT_EQ(session.returnAllocType(), QStringLiteral("RWT"));
    ASSERT_TRUE(record.tagList);
    // The stock-out context clears the tags' tasks and shelves.
    EXPECT_FALSE(record.tagList->at(0).taskId);
    EXPECT_FALSE(record.tagList->at(1).shelfId);
    EXPECT_EQ(record.tagList->at(0).tagStatusType, QStringLiteral("STOCK_OUT"));
    EXPECT_EQ(record.tagList->at(0).nextNodeId, QStringLiteral("n-weld"));
    const BizTagBinderOptions& binder = dialog->tagBinder()->options();
    EXPECT_EQ(binder.intent, BizTagBinderIntent::readAppend);
    EXPECT_FALSE(binder.splitEnabled);
    EXPECT_EQ(binder.totalNumber, Decimal(13));
    ASSERT_TRUE(binder.primaryTag);
    EXPECT_FALSE(binder.primaryTag->defaultBatch);
    // The processor is required towards an outsourcing node.
    session.partnerChosen(std::nullopt);
    EXPECT_FALSE(awaitTask(dialog->save()));

    // Weight tags on a count node leave the quantity empty.
    OutwarehsStockDialogInputs weights;
    weights.presetTags = {stockOutTag("C", "3", "kg")};
    auto* other = open(std::move(weights));
    EXPECT_FALSE(other->allocationVo()->number);
    EXPECT_TRUE(other->tagBinder()->options().splitEnabled);
}

TEST_F(OutwarehsStockDialogTest, BatchChoicesInOneFrameRefreshOnceAndALaterBatchIsNoFifo) {
    auto* dialog = open({});
    processEventsFor(std::chrono::milliseconds(50));
    const int before = dialog->refreshCount();
    dialog->batchChosen(QStringLiteral("B"));
    dialog->batchChosen(QStringLiteral("A"));
    dialog->batchChosen(QStringLiteral("B"));
    EXPECT_EQ(dialog->refreshCount(), before);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(dialog->refreshCount(), before + 1);
    EXPECT_EQ(dialog->allocationVo()->batchId, QStringLiteral("B"));
    EXPECT_TRUE(dialog->session().hasLaterFifoBatchSelection());
    dialog->batchChosen(QStringLiteral("A"));
    EXPECT_FALSE(dialog->session().hasLaterFifoBatchSelection());
    // Count from weight comes back negated.
    dialog->allocationVo()->secNumber = Decimal::parse(QStringLiteral("3.5"));
    dialog->allocationVo()->secUnitId = QStringLiteral("kg");
    dialog->session().calculateNumberByWeight();
    EXPECT_EQ(dialog->allocationVo()->number, Decimal(-3));
}

TEST_F(OutwarehsStockDialogTest, ASourceNodeOfNoCountGivesNoTargetAmount) {
    QList<NodeOperationReceipt> receipts;
    OutwarehsStockDialogInputs inputs;
    inputs.node = stock(R"({"id":"n-z","unitId":"ge","number":"0","baseNum":"1"})");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    dialog->session().quantityChanged(Decimal(4), QStringLiteral("ge"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_FALSE(receipts[0].targetAmount());
}
