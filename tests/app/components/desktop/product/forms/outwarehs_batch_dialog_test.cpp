#include "components/desktop/product/forms/outwarehs_batch_dialog.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/forms/flow_form_openers.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "demo_tag_routes.h"
#include "flow_form_test_support.h"
#include "model/biz/stock_allocation_vo.h"
#include "rxdart/biz_tag_card_scan_bloc.h"
#include "state/bloc_provider.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

namespace {

const char* kPickingNodeJson = R"({"id":"n-weld","name":"焊接","unitId":"ge","type":"Production"})";

// Steel (2 kg a piece, batches A then B) and bolts (4 per piece, one batch), both in stock.
const char* kPickingChildrenJson = R"([
  {"id":"M-steel","name":"钢板","unitId":"kg","number":"2","baseNum":"1","stockAmount":"100",
   "allStockBatchList":[{"nodeId":"M-steel","batchId":"A","stockType":0,"amount":"60"},
                        {"nodeId":"M-steel","batchId":"B","stockType":0,"amount":"40"}],
   "distributedList":[{"batchId":"A","nodeId":"M-steel","nextNodeId":"n-weld","stockType":0,"amount":"6"},
                      {"batchId":"A","nodeId":"M-steel","nextNodeId":"n-other","stockType":0,"amount":"9"}]},
  {"id":"M-bolt","name":"螺栓","unitId":"ge","number":"4","baseNum":"1","stockAmount":"500",
   "allStockBatchList":[{"nodeId":"M-bolt","batchId":"C","stockType":0,"amount":"500"}]}])";

class OutwarehsBatchDialogTest : public FlowFormTest {
protected:
    void SetUp() override {
        FlowFormTest::SetUp();
        server.route(QStringLiteral("biz/benches/r/select_children.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QString::fromUtf8(kPickingChildrenJson)));
        });
        routeSave(QStringLiteral("biz/allocation/w/insert_batch.do"), QStringLiteral("领料成功"));
    }
    static std::vector<std::shared_ptr<StockVo>> children(const char* json = kPickingChildrenJson) {
        std::vector<std::shared_ptr<StockVo>> out;
        const JsonValue list = JsonReader::parse(QString::fromUtf8(json));
        for (const JsonValue& item : list.toArray())
            out.push_back(std::make_shared<StockVo>(StockVo::fromJson(item)));
        return out;
    }
    OutwarehsBatchDialog* open(OutwarehsBatchDialogInputs inputs) {
        if (!inputs.node)
            inputs.node = stock(kPickingNodeJson);
        auto* dialog = new OutwarehsBatchDialog(std::move(inputs), clock);
        place(dialog);
        return dialog;
    }
    JsonObject lastSave() const {
        const auto saves = requestsTo(QStringLiteral("biz/allocation/w/insert_batch.do"));
        return saves.isEmpty() ? JsonObject() : saves.last().json().toObject();
    }
    static QString number(const std::optional<Decimal>& value) { return value ? value->toString() : "-"; }
};

}  // namespace

TEST_F(OutwarehsBatchDialogTest, PickingPostsFourKeysWithNegatedRowsAndReturningKeepsThemPositive) {
    QList<NodeOperationReceipt> receipts;
    OutwarehsBatchDialogInputs inputs;
    inputs.belongItemId = QStringLiteral("I1");
    inputs.onOperationReceipt = [&](const NodeOperationReceipt& receipt) { receipts << receipt; };
    auto* dialog = open(std::move(inputs));
    PickingSession& session = dialog->session();
    ASSERT_TRUE(waitUntil([&] { return session.rows().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return dialog->table() && dialog->table()->rowCount() == 2; }));
    EXPECT_EQ(session.selectedRow(), 0);
    EXPECT_EQ(dialog->titleBar()->titleLabel()->text(), QStringLiteral("生产出料"));
    EXPECT_EQ(dialog->dateLabel()->text(), QStringLiteral("领料时间"));
    EXPECT_EQ(dialog->table()->horizontalHeaderItem(4)->text(), QStringLiteral("*领料数"));
    // Composition, stock and what was issued to this node only.
    auto* composition = qobject_cast<QLabel*>(dialog->table()->cellWidget(0, 1));
    auto* issued = qobject_cast<QLabel*>(dialog->table()->cellWidget(0, 3));
    ASSERT_TRUE(composition && issued);
    EXPECT_TRUE(composition->text().startsWith(u'2')) << composition->text().toStdString();
    EXPECT_TRUE(issued->text().startsWith(u'6')) << issued->text().toStdString();
    EXPECT_EQ(session.composition(0), Decimal(2));
    EXPECT_EQ(session.issued(0), Decimal(6));
    // The pickers settle on the oldest batch of each material.
    ASSERT_TRUE(waitUntil([&] { return session.rows()[0]->batchId == QStringLiteral("A"); }));

    // A target of 5 fills the rows by the material relation; the bolts stay without count.
    session.targetChanged(Decimal(5), QStringLiteral("ge"));
    EXPECT_EQ(number(session.rows()[0]->number), "10");
    EXPECT_EQ(number(session.rows()[1]->number), "20");
    session.rowQuantityChanged(1, std::nullopt, QStringLiteral("ge"));
    processEventsFor(std::chrono::milliseconds(50));
    shoot(window.get(), QStringLiteral("picking"));
    EXPECT_FALSE(session.hasLaterFifoBatchSelection());
    EXPECT_TRUE(awaitTask(dialog->save()));
    JsonObject body = lastSave();
    QStringList keys;
    for (const auto& [key, value] : body)
        keys << key;
    EXPECT_EQ(keys, (QStringList{"partnerId", "employeId", "filledDate", "allocationList"}));
    EXPECT_EQ(text(body, u"filledDate"), "2026-01-01");
    JsonArray rows = body.find(u"allocationList")->toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "-10");
    EXPECT_EQ(text(rows[0].toObject(), u"allocType"), "CS");
    EXPECT_EQ(text(rows[0].toObject(), u"nodeId"), "M-steel");
    EXPECT_EQ(text(rows[0].toObject(), u"relatedNodeId"), "n-weld");
    EXPECT_EQ(text(rows[0].toObject(), u"belongItemId"), "I1");
    EXPECT_EQ(text(rows[1].toObject(), u"number"), "null");
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].type(), NodeOperationType::materialIssue);
    EXPECT_EQ(receipts[0].targetAmount(), Decimal(5));
    ASSERT_EQ(receipts[0].lines().size(), 1U);
    EXPECT_EQ(receipts[0].lines()[0].nodeId, "M-steel");
    EXPECT_EQ(receipts[0].lines()[0].amount, Decimal(10));

    // Returning: the switch, the texts, positive rows and a reversed receipt.
    dialog->titleBar()->returnSwitch()->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->dateLabel() && dialog->dateLabel()->text() == QStringLiteral("退料时间"); }));
    EXPECT_EQ(session.allocType(), QStringLiteral("RST"));
    EXPECT_EQ(dialog->table()->horizontalHeaderItem(4)->text(), QStringLiteral("*退料数"));
    EXPECT_EQ(dialog->saveButton()->footer()->submitButton()->text().trimmed(), QStringLiteral("确认退回"));
    session.rowQuantityChanged(0, Decimal(5), QStringLiteral("kg"));
    session.rowBatchChosen(0, QStringLiteral("B"));
    shoot(window.get(), QStringLiteral("picking_return"));
    // A return never asks about FIFO.
    EXPECT_FALSE(session.hasLaterFifoBatchSelection());
    EXPECT_TRUE(awaitTask(dialog->save()));
    rows = lastSave().find(u"allocationList")->toArray();
    EXPECT_EQ(text(rows[0].toObject(), u"number"), "5");
    EXPECT_EQ(text(rows[0].toObject(), u"allocType"), "RST");
    EXPECT_EQ(text(rows[0].toObject(), u"tagSplit"), "null");
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts[1].targetAmount(), Decimal(-5));
    EXPECT_EQ(receipts[1].lines()[0].amount, Decimal(-5));
}

TEST_F(OutwarehsBatchDialogTest, OnlyALaterBatchOfTheSameStockTypeBreaksFifo) {
    OutwarehsBatchDialogInputs inputs;
    inputs.children = children();
    auto* dialog = open(std::move(inputs));
    PickingSession& session = dialog->session();
    struct Case {
        const char* name;
        int row;
        const char* batch;
        bool later;
    };
    const std::vector<Case> cases{
        {"the oldest steel", 0, "A", false},
        {"the later steel", 0, "B", true},
        {"the only bolt batch", 1, "C", false},
        {"no batch", 0, nullptr, false},
    };
    for (const Case& c : cases) {
        session.rowBatchChosen(0, QStringLiteral("A"));
        session.rowBatchChosen(1, QStringLiteral("C"));
        session.rowBatchChosen(c.row, c.batch ? std::optional<QString>(QString::fromUtf8(c.batch)) : std::nullopt);
        EXPECT_EQ(session.hasLaterFifoBatchSelection(), c.later) << c.name;
    }
}

TEST_F(OutwarehsBatchDialogTest, AZeroRelationLeavesTheRowEmptyInsteadOfDividingByZero) {
    const char* broken = R"([{"id":"M-x","name":"坏关系","unitId":"ge","number":"2","baseNum":"0"},
      {"id":"M-y","name":"零用量","unitId":"ge","number":"0","baseNum":"1"}])";
    OutwarehsBatchDialogInputs inputs;
    inputs.children = children(broken);
    auto* dialog = open(std::move(inputs));
    PickingSession& session = dialog->session();
    session.targetChanged(Decimal(5), QStringLiteral("ge"));
    EXPECT_FALSE(session.rows()[0]->number);
    EXPECT_FALSE(session.rows()[1]->number);
    EXPECT_FALSE(session.composition(0));
    EXPECT_EQ(session.composition(1), Decimal(0));
    // Clearing the target clears every row.
    session.targetChanged(Decimal(5), QStringLiteral("ge"));
    session.targetChanged(std::nullopt, QStringLiteral("ge"));
    EXPECT_FALSE(session.rows()[1]->number);
}

TEST_F(OutwarehsBatchDialogTest, AnOutsourcingNodeNeedsItsProcessorAndPicksAsCw) {
    OutwarehsBatchDialogInputs inputs;
    inputs.node = stock(R"({"id":"n-out","name":"外协","unitId":"ge","type":"Outsource"})");
    inputs.allocType = QStringLiteral("CW");
    inputs.children = children();
    inputs.taskId = QStringLiteral("T 1");
    auto* dialog = open(std::move(inputs));
    EXPECT_EQ(dialog->session().allocType(), QStringLiteral("CW"));
    EXPECT_EQ(dialog->session().returnType(), QStringLiteral("RWT"));
    // A task: no mode switch.
    EXPECT_FALSE(dialog->titleBar()->returnSwitch());
    ASSERT_TRUE(dialog->partnerField());
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_EQ(dialog->partnerField()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/w/insert_batch.do")).isEmpty());
    dialog->session().partnerChosen(QStringLiteral("P1"));
    EXPECT_TRUE(awaitTask(dialog->save()));
    const JsonObject body = lastSave();
    EXPECT_EQ(text(body, u"partnerId"), "P1");
    EXPECT_EQ(text(body.find(u"allocationList")->toArray()[0].toObject(), u"taskId"), "T 1");
    EXPECT_EQ(text(body.find(u"allocationList")->toArray()[0].toObject(), u"partnerId"), "P1");
}

TEST_F(OutwarehsBatchDialogTest, TheFormTakesCardsAtPriority110AndANodeWithoutMaterialsLetsThemPass) {
    OutwarehsBatchDialogInputs inputs;
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    auto* dialog = open(std::move(inputs));
    EXPECT_TRUE(dialog->session().scanRegistered());
    EXPECT_FALSE(dialog->session().selectedRow());
    // No rows: the card is not consumed; a malformed number is refused with a warning.
    EXPECT_FALSE(awaitTask(dialog->session().handleScannedCard(QStringLiteral("04A1B2C3D4E5F6"))));
    EXPECT_TRUE(awaitTask(dialog->session().handleScannedCard(QStringLiteral("XYZ"))));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("卡号必须为14位十六进制字符")));
    // An empty node posts an empty list.
    EXPECT_TRUE(awaitTask(dialog->save()));
    EXPECT_TRUE(lastSave().find(u"allocationList")->toArray().isEmpty());
    delete dialog;
}

TEST_F(OutwarehsBatchDialogTest, LoadedMaterialsStartTheRowsAndTheirTagsOver) {
    OutwarehsBatchDialogInputs inputs;
    auto preset = std::make_shared<StockAllocationVo>();
    preset->number = Decimal(3);
    preset->batchId = QStringLiteral("B");
    inputs.presetAllocations[QStringLiteral("M-steel")] = preset;
    auto* dialog = open(std::move(inputs));
    PickingSession& session = dialog->session();
    ASSERT_TRUE(waitUntil([&] { return session.rows().size() == 2; }));
    EXPECT_EQ(number(session.rows()[0]->number), "3");
    EXPECT_EQ(session.rows()[0]->batchId, QStringLiteral("B"));
    EXPECT_EQ(session.rows()[0]->unitId, QStringLiteral("kg"));
    EXPECT_EQ(session.selectedRow(), 0);
    ASSERT_TRUE(session.controller(0));
    ASSERT_TRUE(session.controller(1));
    session.select(1);
    EXPECT_EQ(session.selectedRow(), 1);
}

TEST_F(OutwarehsBatchDialogTest, TheNodeCardsPickingAndStockOutButtonsAreRegistered) {
    NodeOperationOpeners openers;
    registerFlowFormOpeners(openers);
    ASSERT_TRUE(openers.find(NodeCardButtonId::materialOut));
    ASSERT_TRUE(openers.find(NodeCardButtonId::stockOut));
    NodeOperationLaunchInputs inputs;
    inputs.stock = stock(kPickingNodeJson);
    EXPECT_EQ(awaitTask(openers.find(NodeCardButtonId::materialOut)(inputs, {})), std::nullopt);
    EXPECT_EQ(awaitTask(openers.find(NodeCardButtonId::stockOut)(inputs, {})), std::nullopt);
}

// The demo's workbench tasks sit on product graph nodes: picking for one lists the nodes that
// lead into it there (it listed nothing).
TEST_F(OutwarehsBatchDialogTest, DemoPicksTheGraphMaterialsOfAWorkbenchNode) {
    installDemoTagRoutes(server);
    OutwarehsBatchDialogInputs inputs;
    inputs.node = stock(R"({"id":"r-rough","name":"粗车","unitId":"u-pcs","type":"Production"})");
    auto* dialog = open(std::move(inputs));
    PickingSession& session = dialog->session();
    ASSERT_TRUE(waitUntil([&] { return !session.rows().empty(); }));
    ASSERT_TRUE(session.children().front());
    EXPECT_EQ(session.children().front()->id, QStringLiteral("r-cut"));
    EXPECT_EQ(session.rows().front()->nodeId, QStringLiteral("r-cut"));
}
