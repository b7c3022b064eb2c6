#include "components/mobile/product/forms/outwarehs_batch_dialog_mobile.h"

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/product/tag/biz_tag_binder_mobile.h"
#include "model/biz/stock_allocation_vo.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

const char* kPickingMobileChildren = R"([
  {"id":"M-steel","name":"钢板","partName":"底板","unitId":"kg","number":"2","baseNum":"3","stockAmount":"100",
   "allStockBatchList":[{"nodeId":"M-steel","batchId":"A","stockType":0,"amount":"60"}]},
  {"id":"M-bolt","name":"螺栓","unitId":"he","number":"1","baseNum":"1","stockAmount":"50"}])";

class OutwarehsBatchDialogMobileTest : public FlowFormTest {
protected:
    void SetUp() override {
        FlowFormTest::SetUp();
        window->resize(420, 1400);
        routeSave(QStringLiteral("biz/allocation/w/insert_batch.do"), QStringLiteral("领料成功"));
    }
    OutwarehsBatchDialogMobile* open(PickingFormInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(R"({"id":"n-weld","name":"焊接","unitId":"ge","type":"Production"})");
        if (!inputs.children) {
            std::vector<std::shared_ptr<StockVo>> materials;
            const JsonValue list = JsonReader::parse(QString::fromUtf8(kPickingMobileChildren));
            for (const JsonValue& item : list.toArray())
                materials.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
            inputs.children = materials;
        }
        auto* page = new OutwarehsBatchDialogMobile(std::move(inputs), clock);
        place(page);
        return page;
    }
};

}  // namespace

TEST_F(OutwarehsBatchDialogMobileTest, TheTargetFillsTheCardsAndTheSavePostsTheSameBody) {
    QList<NodeOperationReceipt> receipts;
    PickingFormInputs inputs;
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* page = open(std::move(inputs));
    PickingSession& session = page->session();
    EXPECT_TRUE(session.scanRegistered());
    EXPECT_EQ(page->sectionTitle()->text(), QStringLiteral("领料信息"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认领取"));
    ASSERT_EQ(page->quantityInputs().size(), 2);
    ASSERT_EQ(page->binders().size(), 2);
    EXPECT_TRUE(page->binders()[0]->options().selected);
    // 10 pieces: 20/3 kg of steel cut to 6 places, 10 bolts as 1 盒 of 10.
    session.targetChanged(Decimal(10), QStringLiteral("ge"));
    EXPECT_EQ(session.rows()[0]->number, Decimal::parse(QStringLiteral("6.666666")));
    EXPECT_EQ(session.rows()[1]->number, Decimal(1));
    EXPECT_EQ(page->quantityInputs()[0]->currentAmount(), Decimal::parse(QStringLiteral("6.666666")));
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("picking_mobile"));
    EXPECT_TRUE(awaitTask(page->save()));
    const JsonObject body = requestsTo(QStringLiteral("biz/allocation/w/insert_batch.do")).last().json().toObject();
    const JsonArray rows = body.find(u"allocationList")->toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "-6.666666");
    EXPECT_EQ(text(rows[1].toObject(), u"number"), "-1");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].targetAmount(), Decimal(10));
}

TEST_F(OutwarehsBatchDialogMobileTest, ReturnModeChangesTheTextsAndATaskHidesTheSwitch) {
    auto* page = open({});
    page->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return page->sectionTitle() && page->sectionTitle()->text() == QStringLiteral("退料信息"); }));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认退回"));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("生产退料"));
    // The rebuilt inputs report their units once; then the worker types.
    processEventsFor(std::chrono::milliseconds(50));
    page->session().rowQuantityChanged(0, Decimal(2), QStringLiteral("kg"));
    shoot(window.get(), QStringLiteral("picking_mobile_return"));
    EXPECT_TRUE(awaitTask(page->save()));
    const JsonObject body = requestsTo(QStringLiteral("biz/allocation/w/insert_batch.do")).last().json().toObject();
    EXPECT_EQ(text(body.find(u"allocationList")->toArray()[0].toObject(), u"number"), "2");
    EXPECT_EQ(text(body.find(u"allocationList")->toArray()[0].toObject(), u"allocType"), "RST");
    delete page;

    PickingFormInputs withTask;
    withTask.taskId = QStringLiteral("T 1");
    auto* tasked = open(std::move(withTask));
    EXPECT_FALSE(tasked->returnSwitch());
}
