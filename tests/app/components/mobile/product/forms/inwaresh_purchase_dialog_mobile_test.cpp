#include "components/mobile/product/forms/inwaresh_purchase_dialog_mobile.h"

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "model/basic/local/supplier_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/task_vo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

const char* kPurchaseMobileNode = R"({"id":"n-buy","name":"圆钢采购","unitId":"ge","type":"Purchase",
  "singleWeight":"1","singleWeightUnitId":"kg","allStockBatchList":[
  {"nodeId":"n-buy","batchId":"B1","stockType":0,"amount":"30"},
  {"nodeId":"n-buy","batchId":"B9","stockType":1,"amount":"2"}]})";

class InwareshPurchaseDialogMobileTest : public FlowFormTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_purchase_price_w")};
        FlowFormTest::SetUp();
        window->resize(420, 1400);
        if (LocalBLoC* suppliers = provider->local(QStringLiteral("supplier"))) {
            auto s = std::make_shared<SupplierVo>();
            s->id = QStringLiteral("S1");
            s->name = QStringLiteral("华东钢材");
            s->sts = QStringLiteral("Y");
            suppliers->add(s);
        }
        routeSave(QStringLiteral("biz/allocation/w/insert.do"), QStringLiteral("入库成功"));
    }
    InwareshPurchaseDialogMobile* open(PurchaseFormInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kPurchaseMobileNode);
        auto* page = new InwareshPurchaseDialogMobile(std::move(inputs), clock);
        place(page);
        return page;
    }
    JsonObject lastSave() const {
        const auto saves = requestsTo(QStringLiteral("biz/allocation/w/insert.do"));
        return saves.isEmpty() ? JsonObject() : saves.last().json().toObject();
    }
};

}  // namespace

TEST_F(InwareshPurchaseDialogMobileTest, AReceiptPostsAndHandsItsReceipt) {
    QList<NodeOperationReceipt> receipts;
    PurchaseFormInputs inputs;
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* page = open(std::move(inputs));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("采购入库"));
    ASSERT_TRUE(page->returnSwitch());
    EXPECT_TRUE(page->taskRow());
    EXPECT_TRUE(page->tagBinder());
    EXPECT_TRUE(page->weightFields());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认入库"));
    // Required fields first.
    EXPECT_FALSE(awaitTask(page->save()));
    EXPECT_EQ(page->supplierField()->errorText(), QStringLiteral("此字段为必填项"));
    page->session().quantityChanged(Decimal(8), QStringLiteral("ge"));
    page->session().record()->supplierId = QStringLiteral("S1");
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("purchase_mobile_receipt"));
    EXPECT_TRUE(awaitTask(page->save()));
    const JsonObject body = lastSave();
    EXPECT_EQ(text(body, u"allocType"), "RG");
    EXPECT_EQ(text(body, u"number"), "8");
    EXPECT_EQ(text(body, u"supplyBySec"), "false");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::purchaseInbound);
    EXPECT_EQ(receipts[0].amount(), Decimal(8));
}

TEST_F(InwareshPurchaseDialogMobileTest, TheReturnSwitchClearsTheBatchAndAReturnNegatesOnlyTheCount) {
    auto* page = open({});
    PurchaseSession& session = page->session();
    session.record()->batchId = QStringLiteral("B-route");
    page->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return page->sourceRow() != nullptr; }));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("采购退货"));
    EXPECT_FALSE(page->taskRow());
    EXPECT_FALSE(page->tagBinder());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认出库"));
    // The in-stock picker of stock type 0 settles on B1; another source clears it.
    ASSERT_TRUE(waitUntil([&] { return session.record()->batchId == QStringLiteral("B1"); }));
    session.returnSourceChosen(0);
    EXPECT_EQ(session.record()->batchId, QStringLiteral("B1"));
    session.returnSourceChosen(1);
    EXPECT_FALSE(session.record()->batchId);
    ASSERT_TRUE(waitUntil([&] { return session.record()->batchId == QStringLiteral("B9"); }));
    session.quantityChanged(Decimal(5), QStringLiteral("ge"));
    session.record()->supplierId = QStringLiteral("S1");
    session.record()->secNumber = Decimal(2);
    session.record()->secUnitId = QStringLiteral("kg");
    session.setTaskCount(3);
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("purchase_mobile_return"));
    EXPECT_TRUE(awaitTask(page->save()));
    const JsonObject body = lastSave();
    EXPECT_EQ(text(body, u"allocType"), "CGT");
    EXPECT_EQ(text(body, u"number"), "-5");
    EXPECT_EQ(text(body, u"secNumber"), "2");
    EXPECT_EQ(text(body, u"stockType"), "1");
    EXPECT_EQ(text(body, u"batchId"), "B9");
    // Back to receipt: the batch is cleared again.
    page->returnSwitch()->toggle()->click();
    EXPECT_FALSE(session.record()->batchId);
}

TEST_F(InwareshPurchaseDialogMobileTest, AGivenTaskOrScannedTagsOfferNoSwitchAndTheTaskFixesTheSupplier) {
    PurchaseFormInputs withTask;
    withTask.task = std::make_shared<TaskVo>(TaskVo::fromJson(
        JsonReader::parse(QStringLiteral(R"({"id":"T 1","code":"CG-1","supplierId":"S1","singlePrice":"3"})"))));
    auto* page = open(std::move(withTask));
    EXPECT_FALSE(page->returnSwitch());
    EXPECT_FALSE(page->supplierField());
    auto* supplier = page->findChild<FormTextReadonly*>(QStringLiteral("inwareshPurchaseMobileSupplierName"));
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->textView()->text(), QStringLiteral("华东钢材"));
    delete page;

    auto tag = std::make_shared<BizTagVo>();
    tag->id = QStringLiteral("A");
    tag->number = Decimal(4);
    tag->unitId = QStringLiteral("ge");
    PurchaseFormInputs withTags;
    withTags.presetTags = {tag};
    auto* tagged = open(std::move(withTags));
    EXPECT_FALSE(tagged->returnSwitch());
    EXPECT_EQ(tagged->session().record()->number, Decimal(4));
    EXPECT_TRUE(tagged->weightFields());
    delete tagged;
    // A node counted by weight: no weight fields.
    PurchaseFormInputs byWeight;
    byWeight.node = stock(R"({"id":"n-kg","name":"钢卷","unitId":"kg","singleWeight":"1","singleWeightUnitId":"kg"})");
    auto* weighed = open(std::move(byWeight));
    EXPECT_FALSE(weighed->weightFields());
}
