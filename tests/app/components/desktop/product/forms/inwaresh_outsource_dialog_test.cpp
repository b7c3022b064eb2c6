#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/forms/flow_form_openers.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "flow_form_test_support.h"
#include "model/basic/local/partner_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/task_vo.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

namespace {

// 外协热处理, counted in 个, 30 waiting; its steel was issued to processor P1 in batch B-steel.
const char* kOutsourceNodeJson = R"({"id":"n-out","name":"外协热处理","unitId":"ge","type":"Outsource",
  "watingAmount":"30","singleWeight":"1","singleWeightUnitId":"kg","allStockBatchList":[
  {"nodeId":"n-out","batchId":"R1","batchCode":"WX-1","stockType":0,"amount":"5"}]})";

const char* kOutsourceSteelJson = R"({"id":"M-steel","name":"圆钢","unitId":"kg","number":"2","baseNum":"1",
  "stockAmount":"100","distributedList":[
  {"batchId":"B-steel","nodeId":"M-steel","nextNodeId":"n-out","stockType":0,"partnerId":"P1","amount":"40"}]})";

BizTagRef outsourceTag(const char* id, const char* number, const char* unitId, const char* partnerId = nullptr,
                       const char* taskId = nullptr) {
    auto tag = std::make_shared<BizTagVo>();
    tag->id = QString::fromUtf8(id);
    tag->tagNo = QString::fromUtf8(id);
    tag->number = Decimal::parse(QString::fromUtf8(number));
    tag->unitId = QString::fromUtf8(unitId);
    if (partnerId)
        tag->partnerId = QString::fromUtf8(partnerId);
    if (taskId)
        tag->taskId = QString::fromUtf8(taskId);
    return tag;
}

class InwareshOutsourceDialogTest : public FlowFormTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_outsource_price_w")};
        FlowFormTest::SetUp();
        if (LocalBLoC* partners = provider->local(QStringLiteral("partner"))) {
            auto p = std::make_shared<PartnerVo>();
            p->id = QStringLiteral("P1");
            p->name = QStringLiteral("精工热处理");
            p->sts = QStringLiteral("Y");
            partners->add(p);
        }
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonArray{JsonReader::parse(QString::fromUtf8(kOutsourceSteelJson))}));
        });
        routeSave(QStringLiteral("biz/allocation/w/insert.do"), QStringLiteral("委外入库成功"));
    }
    static std::vector<std::shared_ptr<StockVo>> children() { return {stock(kOutsourceSteelJson)}; }
    InwareshOutsourceDialog* open(InwareshOutsourceDialogInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kOutsourceNodeJson);
        auto* dialog = new InwareshOutsourceDialog(std::move(inputs), clock);
        place(dialog);
        return dialog;
    }
    RecordedRequest lastSave() const {
        const auto saves = requestsTo(QStringLiteral("biz/allocation/w/insert.do"));
        return saves.isEmpty() ? RecordedRequest() : saves.last();
    }
    static QString rowNumber(const StockAllocationVo& record, std::size_t i) {
        const auto& n = record.convertList->at(i).number;
        return n ? n->toString() : QStringLiteral("-");
    }
};

}  // namespace

TEST_F(InwareshOutsourceDialogTest, TheMaterialRowsConsumeForTheCountAndAReceiptPostsThemNegative) {
    QList<NodeOperationReceipt> receipts;
    InwareshOutsourceDialogInputs inputs;
    inputs.belongItemId = QStringLiteral("I1");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    const StockAllocationVo& record = *dialog->allocationVo();
    EXPECT_EQ(record.allocType, QStringLiteral("RW"));
    EXPECT_EQ(record.materialSourceType, QStringLiteral("D"));
    EXPECT_EQ(record.pricingUnitId, QStringLiteral("ge"));
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("委外入库"));
    EXPECT_EQ(dialog->numberInput()->numberBox()->lineEdit()->placeholderText(), QStringLiteral("待加工：30"));
    // The materials arrive from the server.
    ASSERT_TRUE(waitUntil([&] { return dialog->materialTable() != nullptr; }));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/benches/r/select_children.ajax")).first().queryValue(
                  QStringLiteral("nodeId")),
              "n-out");
    ASSERT_EQ(record.convertList->size(), 1U);
    EXPECT_EQ(record.convertList->at(0).sourceNodeId, QStringLiteral("M-steel"));
    EXPECT_EQ(record.convertList->at(0).targetNodeId, QStringLiteral("n-out"));
    EXPECT_EQ(record.convertList->at(0).convertType, QStringLiteral("S"));

    // 10 pieces take 20 kg of steel, held negative.
    type(dialog->numberInput()->numberBox(), QStringLiteral("10"));
    EXPECT_EQ(rowNumber(record, 0), "-20");
    dialog->session().partnerChosen(QStringLiteral("P1"));
    ASSERT_TRUE(waitUntil([&] { return dialog->allocationVo()->convertList->at(0).batchId == QStringLiteral("B-steel"); }));
    // A chosen material batch turns the batch field into the batch link.
    ASSERT_TRUE(waitUntil([&] {
        return dialog->batchControl() &&
               dialog->batchControl()->objectName() == QStringLiteral("inwareshOutsourceBatchLinker");
    }));
    shoot(window.get(), QStringLiteral("outsource_receipt"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    const RecordedRequest save = lastSave();
    EXPECT_EQ(save.queryValue(QStringLiteral("batchLinker")), "true");
    const JsonObject body = save.json().toObject();
    EXPECT_EQ(text(body, u"allocType"), "RW");
    EXPECT_EQ(text(body, u"number"), "10");
    EXPECT_EQ(text(body, u"partnerId"), "P1");
    const JsonArray rows = body.find(u"convertList")->toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "-20");
    EXPECT_EQ(text(rows[0].toObject(), u"batchId"), "B-steel");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::outsourceInbound);
    EXPECT_EQ(receipts[0].amount().toString(), "10");
}

TEST_F(InwareshOutsourceDialogTest, AReturnNegatesBothEmptiesTheBatchesAndHandsNoReceipt) {
    int receipts = 0;
    InwareshOutsourceDialogInputs inputs;
    inputs.children = children();
    inputs.onOperationReceipt = [&](const NodeOperationReceipt&) { ++receipts; };
    auto* dialog = open(std::move(inputs));
    OutsourceSession& session = dialog->session();
    session.quantityChanged(Decimal(5), QStringLiteral("ge"));
    session.partnerChosen(QStringLiteral("P1"));
    ASSERT_TRUE(waitUntil([&] { return session.record()->convertList->at(0).batchId.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !session.linkableBatches().empty(); }));
    session.record()->batchId = QStringLiteral("LINKED");

    dialog->titleBar()->returnSwitch()->toggle()->click();
    EXPECT_TRUE(session.isReturn());
    EXPECT_FALSE(session.record()->batchId);
    EXPECT_FALSE(session.record()->convertList->at(0).batchId);
    EXPECT_TRUE(session.linkableBatches().empty());
    ASSERT_TRUE(waitUntil([&] { return !dialog->taskRow(); }));
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("委外退回"));
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认退回"));
    EXPECT_EQ(dialog->batchControl()->objectName(), QStringLiteral("inwareshOutsourceReadyBatch"));
    EXPECT_EQ(dialog->materialTable()->horizontalHeaderItem(3)->text(), QStringLiteral("回退数"));
    // No placeholder of the waiting amount in return mode.
    EXPECT_TRUE(dialog->numberInput()->numberBox()->lineEdit()->placeholderText().isEmpty());
    shoot(window.get(), QStringLiteral("outsource_return"));
    session.setTaskCount(2);
    EXPECT_TRUE(awaitTask(dialog->save()));
    const RecordedRequest save = lastSave();
    EXPECT_EQ(save.queryValue(QStringLiteral("batchLinker")), "false");
    const JsonObject body = save.json().toObject();
    EXPECT_EQ(text(body, u"allocType"), "CWT");
    EXPECT_EQ(text(body, u"number"), "-5");
    EXPECT_EQ(text(body.find(u"convertList")->toArray()[0].toObject(), u"number"), "10");
    EXPECT_EQ(text(body, u"tagSplit"), "null");
    EXPECT_EQ(receipts, 0);
}

TEST_F(InwareshOutsourceDialogTest, PresetTagsGiveProcessorTaskAndCountAndALapsedTaskClearsThem) {
    server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QStringLiteral(R"([{"id":"T9","code":"WX-9"}])")));
    });
    struct Case {
        const char* name;
        BizTagList tags;
        const char* number;
        const char* partnerId;
        const char* taskId;
        bool split;
    };
    const std::vector<Case> cases{
        {"one tag", {outsourceTag("A", "3", "ge", "P1")}, "3", "P1", "-", true},
        {"the first tag has no processor",
         {outsourceTag("A", "3", "ge"), outsourceTag("B", "4", "ge", "P1", "T9")},
         "7",
         "-",
         "T9",
         false},
        {"weight tags", {outsourceTag("A", "3", "kg", "P1")}, "-", "P1", "-", true},
    };
    for (const Case& c : cases) {
        InwareshOutsourceDialogInputs inputs;
        inputs.children = children();
        inputs.presetTags = c.tags;
        auto* dialog = open(std::move(inputs));
        const StockAllocationVo& record = *dialog->allocationVo();
        EXPECT_EQ(record.number ? record.number->toString() : QStringLiteral("-"), c.number) << c.name;
        EXPECT_EQ(record.partnerId.value_or(QStringLiteral("-")), c.partnerId) << c.name;
        EXPECT_EQ(record.taskId.value_or(QStringLiteral("-")), c.taskId) << c.name;
        EXPECT_EQ(dialog->tagBinder()->options().splitEnabled, c.split) << c.name;
        delete dialog;
    }

    // A held task not among the node's tasks lapses: taking over none clears the task's data.
    InwareshOutsourceDialogInputs inputs;
    inputs.children = children();
    inputs.presetTags = {outsourceTag("A", "3", "ge", "P1", "T-gone")};
    auto* dialog = open(std::move(inputs));
    ASSERT_TRUE(waitUntil([&] { return !dialog->allocationVo()->taskId; }));
    EXPECT_FALSE(dialog->allocationVo()->partnerId);
    EXPECT_EQ(dialog->allocationVo()->pricingUnitId, QStringLiteral("ge"));
}

TEST_F(InwareshOutsourceDialogTest, ACountInAnotherUnitIsConvertedAndRecomputesTheBaseAmount) {
    InwareshOutsourceDialogInputs inputs;
    inputs.children = children();
    auto* dialog = open(std::move(inputs));
    OutsourceSession& session = dialog->session();
    // Read tags: two boxes, 20 pieces as a base amount.
    session.tagAppended({outsourceTag("A", "2", "he")});
    EXPECT_EQ(session.record()->number, Decimal(20));
    EXPECT_EQ(session.record()->realAmount, Decimal(20));
    EXPECT_EQ(rowNumber(*session.record(), 0), "-40");
    // The unit changes to 盒: the count follows, and so does the base amount.
    session.quantityChanged(Decimal(20), QStringLiteral("he"));
    EXPECT_EQ(session.record()->number, Decimal(2));
    EXPECT_EQ(session.record()->realAmount, Decimal(20));
    session.quantityChanged(Decimal(3), QStringLiteral("he"));
    EXPECT_EQ(session.record()->realAmount, Decimal(30));
    EXPECT_EQ(rowNumber(*session.record(), 0), "-60");
    // A unit of another dimension cannot be converted: the count stays as typed.
    session.quantityChanged(Decimal(3), QStringLiteral("kg"));
    EXPECT_EQ(session.record()->number, Decimal(3));
    // A node counted by weight has no weight line.
    InwareshOutsourceDialogInputs byWeight;
    byWeight.node = stock(R"({"id":"n-kg","name":"热处理","unitId":"kg","type":"Outsource"})");
    byWeight.children = children();
    auto* weighed = open(std::move(byWeight));
    EXPECT_FALSE(weighed->weightField());
}

TEST_F(InwareshOutsourceDialogTest, AStockTypeAboveZeroPostsWithoutTheBatchLinker) {
    InwareshOutsourceDialogInputs inputs;
    inputs.children = children();
    inputs.task = std::make_shared<TaskVo>(TaskVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"T 1","partnerId":"P1","employeId":"E1","singlePrice":"2","belongItemId":"I-t"})"))));
    auto* dialog = open(std::move(inputs));
    EXPECT_FALSE(dialog->titleBar()->returnSwitch());
    EXPECT_EQ(dialog->partnerControl()->objectName(), QStringLiteral("inwareshOutsourcePartnerName"));
    EXPECT_EQ(dialog->allocationVo()->employeId, QStringLiteral("E1"));
    dialog->session().stockTypeChosen(1);
    dialog->session().quantityChanged(Decimal(1), QStringLiteral("ge"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    EXPECT_EQ(lastSave().queryValue(QStringLiteral("batchLinker")), "false");
    EXPECT_EQ(text(lastSave().json().toObject(), u"taskId"), "T 1");
}

TEST_F(InwareshOutsourceDialogTest, AnOutsourcingNodesReceiptButtonOpensThisFormAndOthersGoOn) {
    NodeOperationOpeners openers;
    int previous = 0;
    openers.set(NodeCardButtonId::productIn,
                [&previous](NodeOperationLaunchInputs, NodeOperationReceiptCallback)
                    -> QCoro::Task<std::optional<bool>> {
                    ++previous;
                    co_return std::optional<bool>(true);
                });
    registerFlowFormOpeners(openers);
    const NodeOperationOpener opener = openers.find(NodeCardButtonId::productIn);
    NodeOperationLaunchInputs production;
    production.stock = stock(R"({"id":"n-p","unitId":"ge","type":"Production"})");
    EXPECT_EQ(awaitTask(opener(production, {})), std::optional<bool>(true));
    EXPECT_EQ(previous, 1);
    NodeOperationLaunchInputs outsource;
    outsource.stock = stock(kOutsourceNodeJson);
    EXPECT_EQ(awaitTask(opener(outsource, {})), std::nullopt);
    EXPECT_EQ(previous, 1);
}
