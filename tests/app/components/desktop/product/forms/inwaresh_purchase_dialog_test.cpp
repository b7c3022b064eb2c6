#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_openers.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "flow_form_test_support.h"
#include "model/basic/local/supplier_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/task_vo.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

namespace {

// 圆钢采购, counted in 个, one piece weighing 1 kg, with two batches in stock.
const char* kPurchaseNodeJson = R"({"id":"n-buy","name":"圆钢采购","unitId":"ge","type":"Purchase",
  "singleWeight":"1","singleWeightUnitId":"kg","allStockBatchList":[
  {"nodeId":"n-buy","batchId":"B1","batchCode":"CG-1","stockType":0,"amount":"30"},
  {"nodeId":"n-buy","batchId":"B2","batchCode":"CG-2","stockType":0,"amount":"20"}]})";

BizTagRef purchaseTag(const char* id, const char* number, const char* unitId, const char* taskId = nullptr) {
    auto tag = std::make_shared<BizTagVo>();
    tag->id = QString::fromUtf8(id);
    tag->tagNo = QString::fromUtf8(id);
    tag->number = Decimal::parse(QString::fromUtf8(number));
    tag->unitId = QString::fromUtf8(unitId);
    if (taskId)
        tag->taskId = QString::fromUtf8(taskId);
    return tag;
}

class InwareshPurchaseDialogTest : public FlowFormTest {
protected:
    void SetUp() override {
        if (priceRight)
            rights = {QStringLiteral("biz_purchase_price_w")};
        else
            rights = {};
        FlowFormTest::SetUp();
        if (LocalBLoC* suppliers = provider->local(QStringLiteral("supplier"))) {
            auto s = std::make_shared<SupplierVo>();
            s->id = QStringLiteral("S1");
            s->name = QStringLiteral("华东钢材");
            s->sts = QStringLiteral("Y");
            suppliers->add(s);
        }
        routeSave(QStringLiteral("biz/allocation/w/insert.do"), QStringLiteral("入库成功"));
    }
    InwareshPurchaseDialog* open(InwareshPurchaseDialogInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kPurchaseNodeJson);
        auto* dialog = new InwareshPurchaseDialog(std::move(inputs), clock);
        place(dialog);
        return dialog;
    }
    bool priceRight = true;
    JsonObject lastSave() const {
        const auto saves = requestsTo(QStringLiteral("biz/allocation/w/insert.do"));
        return saves.isEmpty() ? JsonObject() : saves.last().json().toObject();
    }
};

}  // namespace

TEST_F(InwareshPurchaseDialogTest, PresetTagsGiveTheCountTheTaskAndTheBindersReading) {
    struct Case {
        const char* name;
        BizTagList tags;
        const char* number;  // "-" for none
        const char* taskId;  // "-" for none
    };
    const std::vector<Case> cases{
        {"one tag of 5", {purchaseTag("A", "5", "ge")}, "5", "-"},
        // 盒 and 个 are one unit type: summed as base amounts, not as they stand.
        {"boxes and pieces", {purchaseTag("A", "5", "ge"), purchaseTag("B", "1", "he")}, "15", "-"},
        {"only the second has a task", {purchaseTag("A", "2", "ge"), purchaseTag("B", "3", "ge", "T2")}, "5", "T2"},
        {"weight tags on a count node", {purchaseTag("A", "3", "kg")}, "-", "-"},
        {"a sum of 0", {purchaseTag("A", "0", "ge")}, "-", "-"},
    };
    for (const Case& c : cases) {
        InwareshPurchaseDialogInputs inputs;
        inputs.presetTags = c.tags;
        auto* dialog = open(std::move(inputs));
        const StockAllocationVo& record = *dialog->allocationVo();
        EXPECT_EQ(record.number ? record.number->toString() : QStringLiteral("-"), c.number) << c.name;
        EXPECT_EQ(record.taskId.value_or(QStringLiteral("-")), c.taskId) << c.name;
        EXPECT_FALSE(record.realAmount) << c.name;
        ASSERT_TRUE(record.tagList) << c.name;
        EXPECT_EQ(record.tagList->size(), c.tags.size()) << c.name;
        // The tags carry the purchase node and the stock kind.
        EXPECT_EQ(record.tagList->front().nodeId, QStringLiteral("n-buy")) << c.name;
        const BizTagBinderOptions& binder = dialog->tagBinder()->options();
        EXPECT_EQ(binder.intent, BizTagBinderIntent::readAppend) << c.name;
        EXPECT_TRUE(binder.syncReadTagsToTotal) << c.name;
        EXPECT_TRUE(binder.initiallyExpanded) << c.name;
        EXPECT_FALSE(binder.splitEnabled) << c.name;
        ASSERT_TRUE(binder.primaryTag) << c.name;
        EXPECT_EQ(binder.primaryTag->id, QStringLiteral("A")) << c.name;
        delete dialog;
    }
}

TEST_F(InwareshPurchaseDialogTest, AReceiptPostsThePositiveCountAndHandsItsReceipt) {
    QList<NodeOperationReceipt> receipts;
    InwareshPurchaseDialogInputs inputs;
    inputs.belongItemId = QStringLiteral("I1");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("采购入库"));
    ASSERT_TRUE(dialog->titleBar()->returnSwitch());
    EXPECT_TRUE(dialog->taskRow());
    EXPECT_TRUE(dialog->tagBinder());
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认入库"));
    EXPECT_EQ(record.pricingUnitId, QStringLiteral("ge"));
    EXPECT_EQ(dialog->weightHint()->text(), QStringLiteral("只重：1kg"));

    // Nothing typed: both required fields say so and nothing is sent.
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_EQ(dialog->supplierField()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/w/insert.do")).isEmpty());

    type(dialog->numberInput()->numberBox(), QStringLiteral("12"));
    EXPECT_EQ(record.number, Decimal(12));
    dialog->session().record()->supplierId = QStringLiteral("S1");
    shoot(window.get(), QStringLiteral("purchase_receipt"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    const JsonObject body = lastSave();
    EXPECT_EQ(text(body, u"allocType"), "RG");
    EXPECT_EQ(text(body, u"nodeId"), "n-buy");
    EXPECT_EQ(text(body, u"number"), "12");
    EXPECT_EQ(text(body, u"supplierId"), "S1");
    EXPECT_EQ(text(body, u"supplyBySec"), "false");
    EXPECT_EQ(text(body, u"belongItemId"), "I1");
    EXPECT_EQ(text(body, u"filledDate"), "2026-01-01");
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("入库成功")));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::purchaseInbound);
    EXPECT_EQ(receipts[0].nodeId(), "n-buy");
    EXPECT_EQ(receipts[0].amount().toString(), "12");
    EXPECT_FALSE(receipts[0].task());
}

TEST_F(InwareshPurchaseDialogTest, AReturnNegatesTheCountButNotTheWeightAndHandsNoReceipt) {
    int receipts = 0;
    InwareshPurchaseDialogInputs inputs;
    inputs.onOperationReceipt = [&](const NodeOperationReceipt&) { ++receipts; };
    auto* dialog = open(std::move(inputs));
    dialog->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->taskRow(); }));
    EXPECT_TRUE(dialog->session().isReturn());
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("采购退货"));
    EXPECT_FALSE(dialog->tagBinder());
    EXPECT_EQ(dialog->batchControl()->objectName(), QStringLiteral("inwareshPurchaseReadyBatch"));
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认出库"));
    // The in-stock picker settles on the first batch.
    ASSERT_TRUE(waitUntil([&] { return dialog->allocationVo()->batchId == QStringLiteral("B1"); }));

    type(dialog->numberInput()->numberBox(), QStringLiteral("5"));
    dialog->session().record()->supplierId = QStringLiteral("S1");
    dialog->session().record()->secNumber = Decimal(2);
    dialog->session().record()->secUnitId = QStringLiteral("kg");
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("purchase_return"));
    // No task is asked for in return mode, even when the node offers some.
    dialog->session().setTaskCount(3);
    EXPECT_TRUE(awaitTask(dialog->save()));
    const JsonObject body = lastSave();
    EXPECT_EQ(text(body, u"allocType"), "CGT");
    EXPECT_EQ(text(body, u"number"), "-5");
    EXPECT_EQ(text(body, u"secNumber"), "2");
    EXPECT_EQ(text(body, u"batchId"), "B1");
    EXPECT_EQ(receipts, 0);

    // Switched back: the task row and the tags come back.
    auto* again = open({});
    again->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !again->taskRow(); }));
    again->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return again->taskRow() != nullptr; }));
    EXPECT_TRUE(again->tagBinder());
}

TEST_F(InwareshPurchaseDialogTest, AFixedTaskFixesTheSupplierAndOffersNoReturn) {
    QList<NodeOperationReceipt> receipts;
    InwareshPurchaseDialogInputs inputs;
    inputs.task = std::make_shared<TaskVo>(TaskVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"T 1","code":"CG-1","belongItemId":"I-task","supplierId":"S1","singlePrice":"3.5","pricingUnitId":"kg"})"))));
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    EXPECT_FALSE(dialog->titleBar()->returnSwitch());
    EXPECT_FALSE(dialog->supplierField());
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("inwareshPurchaseSupplierName")));
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("inwareshPurchaseTaskLine")));
    EXPECT_EQ(record.taskId, QStringLiteral("T 1"));
    EXPECT_EQ(record.supplierId, QStringLiteral("S1"));
    EXPECT_EQ(record.belongItemId, QStringLiteral("I-task"));
    EXPECT_EQ(record.singlePrice, Decimal::parse(QStringLiteral("3.5")));
    EXPECT_EQ(record.pricingUnitId, QStringLiteral("kg"));

    dialog->session().quantityChanged(Decimal(4), QStringLiteral("ge"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    EXPECT_EQ(text(lastSave(), u"taskId"), "T 1");
    ASSERT_EQ(receipts.size(), 1);
    ASSERT_TRUE(receipts[0].task());
    EXPECT_EQ(receipts[0].task()->taskId, QStringLiteral("T 1"));
    EXPECT_FALSE(receipts[0].task()->created);
    EXPECT_EQ(receipts[0].task()->amount.toString(), "4");
}

TEST_F(InwareshPurchaseDialogTest, WeightRowFollowsTheUnitAndCountsWholePieces) {
    auto* dialog = open({});
    StockAllocationVo& record = *dialog->session().record();
    // 2.5 kg of 1 kg pieces: 2, not 3.
    record.secNumber = Decimal::parse(QStringLiteral("2.5"));
    record.secUnitId = QStringLiteral("kg");
    ASSERT_TRUE(dialog->calculateButton()->isEnabled());
    dialog->calculateButton()->click();
    EXPECT_EQ(record.number, Decimal(2));

    // A node counted by weight: no weight row.
    InwareshPurchaseDialogInputs coil;
    coil.node = stock(R"({"id":"n-kg","name":"钢卷","unitId":"kg"})");
    EXPECT_FALSE(open(std::move(coil))->weightRow());

    // No single weight: no hint and no calculation.
    InwareshPurchaseDialogInputs nut;
    nut.node = stock(R"({"id":"n-2","name":"螺母","unitId":"ge"})");
    auto* bare = open(std::move(nut));
    ASSERT_TRUE(bare->weightRow());
    EXPECT_FALSE(bare->weightHint());
    EXPECT_FALSE(bare->calculateButton()->isEnabled());
}

TEST_F(InwareshPurchaseDialogTest, ARetypedCountOrUnitRecomputesTheBaseAmountOfReadTags) {
    auto* dialog = open({});
    PurchaseSession& session = dialog->session();
    // Two boxes read from cards: 2 盒, 20 个 as a base amount.
    EXPECT_TRUE(session.tagAppended({purchaseTag("A", "2", "he")}));
    EXPECT_EQ(session.record()->number, Decimal(20));
    EXPECT_EQ(session.record()->realAmount, Decimal(20));
    session.quantityChanged(Decimal(3), QStringLiteral("he"));
    EXPECT_EQ(session.record()->realAmount, Decimal(30));
    session.quantityChanged(std::nullopt, QStringLiteral("he"));
    EXPECT_FALSE(session.record()->realAmount);
}

class InwareshPurchaseWithoutPriceRightTest : public InwareshPurchaseDialogTest {
protected:
    void SetUp() override {
        priceRight = false;
        InwareshPurchaseDialogTest::SetUp();
    }
};

TEST_F(InwareshPurchaseWithoutPriceRightTest, ThePriceShowsNoRightAndTheTasksPriceIsSent) {
    InwareshPurchaseDialogInputs inputs;
    inputs.task = std::make_shared<TaskVo>(
        TaskVo::fromJson(JsonReader::parse(QStringLiteral(R"({"id":"T 2","supplierId":"S1","singlePrice":"7"})"))));
    auto* dialog = open(std::move(inputs));
    EXPECT_FALSE(dialog->session().hasPurchasePriceW());
    auto* label = qobject_cast<QLabel*>(dialog->priceControl());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("无权限"));
    dialog->session().quantityChanged(Decimal(1), QStringLiteral("ge"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    EXPECT_EQ(text(lastSave(), u"singlePrice"), "7");
}

TEST_F(InwareshPurchaseDialogTest, TheNodeCardsPurchaseButtonsOpenTheForm) {
    NodeOperationOpeners openers;
    registerFlowFormOpeners(openers);
    ASSERT_TRUE(openers.find(NodeCardButtonId::purchaseIn));
    ASSERT_TRUE(openers.find(NodeCardButtonId::purchaseReturn));
    NodeOperationLaunchInputs inputs;
    inputs.stock = stock(kPurchaseNodeJson);
    // Without a card to open from nothing opens.
    EXPECT_EQ(awaitTask(openers.find(NodeCardButtonId::purchaseIn)(inputs, {})), std::nullopt);
}

TEST_F(InwareshPurchaseDialogTest, TheFormsAreScreensOfTheRouterByTheirNames) {
    RoutePageRegistry screens;
    registerFlowFormScreens(screens);
    for (const char* name :
         {"InwareshPurchaseDialog", "InwareshOutsourceDialog", "OutwarehsBatchDialog", "OutwarehsStockDialog"})
        EXPECT_TRUE(screens.hasScreen(QString::fromUtf8(name))) << name;
    RoutePageContext context;
    context.screen = QStringLiteral("InwareshPurchaseDialog");
    PurchaseFormInputs inputs;
    inputs.node = stock(kPurchaseNodeJson);
    inputs.allocType = QStringLiteral("CGT");
    context.extra = QVariant::fromValue(inputs);
    std::unique_ptr<QWidget> page(screens.build(context, nullptr));
    auto* dialog = qobject_cast<InwareshPurchaseDialog*>(page.get());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->session().isReturn());
    // Without inputs, or without the node: the placeholder.
    context.extra = {};
    std::unique_ptr<QWidget> bare(screens.build(context, nullptr));
    EXPECT_FALSE(qobject_cast<InwareshPurchaseDialog*>(bare.get()));
    context.screen = QStringLiteral("OutwarehsStockDialog");
    StockOutFormInputs withoutNext;
    withoutNext.node = stock(kPurchaseNodeJson);
    context.extra = QVariant::fromValue(withoutNext);
    std::unique_ptr<QWidget> noNext(screens.build(context, nullptr));
    EXPECT_FALSE(qobject_cast<QWidget*>(noNext.get())->inherits("OutwarehsStockDialog"));
}
