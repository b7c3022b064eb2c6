#include "components/desktop/product/forms/allocation_dialog.h"
#include "components/desktop/product/forms/customer_flow_dialogs.h"
#include "components/desktop/product/forms/customer_flow_editor.h"
#include "components/desktop/product/forms/inventory_dialog.h"
#include "components/desktop/product/forms/repair_dialogs.h"
#include "components/desktop/product/forms/scrap_add_dialog.h"

#include "app/components/desktop/product/forms/stock_correction_test_support.h"
#include "components/common/customer_flow/customer_flow_editor_controller.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "model/basic/local/customer_vo.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "pages/desktop/machine_status/machine_status_page.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "state/local_tenant_bloc.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>

namespace {

class StockCorrectionDialogsTest : public StockCorrectionFormTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_order_price_r"), QStringLiteral("biz_order_price_w"),
                  QStringLiteral("biz_product_price_w")};
        setUpCorrection(1500, 820,
                        {QStringLiteral("biz/allocation/sw/send_orders.do"),
                         QStringLiteral("biz/allocation/w/insert_complete.do"),
                         QStringLiteral("biz/allocation/bw/insert_bad.do"), QStringLiteral("biz/allocation/pw/inventory.do"),
                         QStringLiteral("biz/allocation/bw/insert_complete.do"),
                         QStringLiteral("biz/allocation/rew/add_repair.do"),
                         QStringLiteral("biz/benches/w/insert_task_repair.do"),
                         QStringLiteral("biz/allocation/rew/update_repair.do")},
                        QStringLiteral("flow_forms"));
        auto customer = std::make_shared<CustomerVo>();
        customer->id = QStringLiteral("CU1");
        customer->name = QStringLiteral("华东机电");
        customer->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("customer"))->add(customer);
        auto item = std::make_shared<ItemVo>();
        item->id = QStringLiteral("I1");
        item->name = QStringLiteral("减速箱");
        item->unitId = QStringLiteral("ge");
        item->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("item"))->add(item);
        server.route(QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonReader::parse(
                QStringLiteral(R"([{"id":"B1","code":"L-1","manualNo":"M-1"},{"id":"B3","code":"L-3"}])")));
        });
        server.route(QStringLiteral("biz/batch/r/select_by_order.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(
                JsonReader::parse(QStringLiteral(R"([{"id":"B1","code":"L-1","originAmount":"6"}])")));
        });
    }
};

OrderVo correctionOrder(const char* id, const char* customer, const char* real, const char* actual) {
    OrderVo order;
    order.id = QString::fromUtf8(id);
    order.code = QStringLiteral("SO-") + QString::fromUtf8(id);
    order.itemId = QStringLiteral("I1");
    order.customerId = QString::fromUtf8(customer);
    order.unitId = QStringLiteral("ge");
    order.realAmount = Decimal::parse(QString::fromUtf8(real));
    order.actualAmount = Decimal::parse(QString::fromUtf8(actual));
    order.sts = QStringLiteral("Y");
    return order;
}

}  // namespace

TEST_F(StockCorrectionDialogsTest, DirectShipmentPostsOneNegativeLineForTheChosenCustomer) {
    auto* dialog = new DirectCustomerShipmentDialog(node(), QStringLiteral("I1"), QStringLiteral("B1"));
    place(dialog);
    CustomerFlowEditor* editor = dialog->editor();
    CustomerFlowEditorController& controller = dialog->controller();
    // The node's batches come with the node: the preferred one is chosen.
    ASSERT_TRUE(waitUntil([&] { return controller.allocationList().front()->batchId == QStringLiteral("B1"); }));

    // Without a customer and with a negative figure nothing is sent.
    type(editor->quantityInput(0), QStringLiteral("-3"));
    EXPECT_FALSE(awaitTask(editor->submit()));
    EXPECT_EQ(editor->quantityInput(0)->formBox()->errorText(), QStringLiteral("请输入大于0的数量"));
    auto* customerField = dialog->findChild<NodeFormField*>();
    ASSERT_TRUE(customerField);
    EXPECT_EQ(customerField->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/sw/send_orders.do")).isEmpty());

    awaitTask(controller.setCustomer(QStringLiteral("CU1")));
    ASSERT_TRUE(waitUntil([&] { return controller.allocationList().front()->batchId == QStringLiteral("B1"); }));
    type(editor->quantityInput(0), QStringLiteral("12"));
    const StockAllocationVo& line = *controller.allocationList().front();
    EXPECT_EQ(line.number, Decimal(-12));
    EXPECT_EQ(line.unitId, QStringLiteral("ge"));
    // The picker follows the document's customer; the form passes now.
    EXPECT_TRUE(editor->validate());
    EXPECT_EQ(customerField->errorText(), QString());
    shoot(dialog, QStringLiteral("direct_customer_shipment_dialog"));
    ASSERT_TRUE(awaitTask(editor->submit()));

    const QList<RecordedRequest> posted = requestsTo(QStringLiteral("biz/allocation/sw/send_orders.do"));
    ASSERT_EQ(posted.size(), 1);
    StockAllocationVo expected;
    expected.nodeId = QStringLiteral("N-FG");
    expected.belongItemId = QStringLiteral("I1");
    expected.itemId = QStringLiteral("I1");
    expected.allocType = QStringLiteral("CO");
    expected.customerId = QStringLiteral("CU1");
    expected.number = Decimal(-12);
    expected.unitId = QStringLiteral("ge");
    expected.batchId = QStringLiteral("B1");
    expected.batchCode = line.batchCode;
    expected.pricingUnitId = line.pricingUnitId;
    expected.secUnitId = line.secUnitId;
    const JsonObject body{{QStringLiteral("customerId"), JsonValue(QStringLiteral("CU1"))},
                          {QStringLiteral("itemId"), JsonValue(QStringLiteral("I1"))},
                          {QStringLiteral("filledDate"), JsonValue(controller.filledDate())},
                          {QStringLiteral("allocationList"), JsonValue(JsonArray{expected.toJson()})}};
    EXPECT_EQ(write(posted.first().json()), write(JsonValue(body)));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("保存成功")));
}

TEST_F(StockCorrectionDialogsTest, DirectReturnStartsWithTheRememberedCustomerAndTheirRecentBatches) {
    provider->localTenantBLoC().update(7);
    provider->customerFlowCustomerMemory().remember(7, QStringLiteral("CU1"));
    auto* dialog = new DirectCustomerReturnDialog(node(), QStringLiteral("I1"));
    place(dialog);
    CustomerFlowEditorController& controller = dialog->controller();
    EXPECT_EQ(controller.customerId(), QStringLiteral("CU1"));
    ASSERT_TRUE(waitUntil([&] { return controller.batchListAt(0) && controller.batchListAt(0)->size() == 2; }));
    const RecordedRequest asked = requestsTo(QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax")).first();
    // The customer travels in the query or in the body.
    const QString askedCustomer =
        asked.body.isEmpty() ? asked.queryValue(QStringLiteral("customerId")) : asked.json()[u"customerId"].toString();
    EXPECT_EQ(askedCustomer, QStringLiteral("CU1"));
    type(dialog->editor()->quantityInput(0), QStringLiteral("12"));
    EXPECT_EQ(controller.allocationList().front()->number, Decimal(12));
    EXPECT_EQ(controller.allocationList().front()->allocType, QStringLiteral("ROT"));
    shoot(dialog, QStringLiteral("direct_customer_return_dialog"));

    // A remembered customer the dictionary no longer holds is forgotten.
    provider->customerFlowCustomerMemory().remember(7, QStringLiteral("CU-GONE"));
    auto* other = new DirectCustomerShipmentDialog(node(), QStringLiteral("I1"));
    place(other);
    EXPECT_FALSE(other->controller().customerId());
    EXPECT_FALSE(provider->customerFlowCustomerMemory().recall(7));
}

TEST_F(StockCorrectionDialogsTest, OrderShipmentLinesKeepTheirOrdersCustomers) {
    auto* dialog = new OutwarehsOrderDialog(std::nullopt, node(),
                                            {correctionOrder("O1", "CU1", "10", "4"), correctionOrder("O2", "CU2", "5", "0")});
    place(dialog);
    CustomerFlowEditorController& controller = dialog->controller();
    ASSERT_EQ(controller.allocationList().size(), 2U);
    // Two customers: no customer row, the product row shown.
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("customerFlowCustomerName")));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("customerFlowItemName")));
    ASSERT_TRUE(waitUntil([&] { return controller.allocationList().at(1)->batchId == QStringLiteral("B1"); }));
    type(dialog->editor()->quantityInput(0), QStringLiteral("5"));
    shoot(dialog, QStringLiteral("outwarehs_order_dialog"));
    // The second line stays without a quantity and is still posted.
    ASSERT_TRUE(awaitTask(dialog->editor()->submit()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/sw/send_orders.do")).first().json();
    EXPECT_EQ(body[u"customerId"].toString(), QStringLiteral("CU1"));
    EXPECT_EQ(write(body[u"allocationList"][qsizetype(0)][u"number"]), QStringLiteral("\"-5\""));
    EXPECT_TRUE(body[u"allocationList"][qsizetype(1)][u"number"].isNull());
    EXPECT_EQ(body[u"allocationList"][qsizetype(1)][u"customerId"].toString(), QStringLiteral("CU2"));
    EXPECT_EQ(body[u"allocationList"][qsizetype(1)][u"orderId"].toString(), QStringLiteral("O2"));

    // No orders: the empty text and no save.
    auto* empty = new OutwarehsOrderDialog(std::nullopt, node(), {});
    place(empty);
    ASSERT_TRUE(empty->editor()->emptyLabel());
    EXPECT_EQ(empty->editor()->emptyLabel()->text(), QStringLiteral("暂无可发货订单~"));
    EXPECT_FALSE(empty->editor()->footer()->footer()->submitButton()->isEnabled());
}

TEST_F(StockCorrectionDialogsTest, OrderReturnRequiresQuantitiesAndAddsThemToTheStockText) {
    // The product counted in 箱: its returns may be typed in 箱, 盒 or 个.
    auto item = std::make_shared<ItemVo>();
    item->id = QStringLiteral("I1");
    item->name = QStringLiteral("减速箱");
    item->unitId = QStringLiteral("xiang");
    item->sts = QStringLiteral("Y");
    provider->local(QStringLiteral("item"))->add(item);
    auto* dialog = new InwarehsOrderDialog(node(), {correctionOrder("O1", "CU1", "10", "6"),
                                                    correctionOrder("O2", "CU1", "10", "6")});
    place(dialog);
    ASSERT_TRUE(dialog->stockText());
    EXPECT_EQ(dialog->stockText()->text(), QStringLiteral("100"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("customerFlowCustomerName")));
    auto pickUnit = [](InputUnitNumber2* input, const QString& unit) {
        const int index = input->unitBox()->findData(unit);
        ASSERT_GE(index, 0) << unit.toStdString();
        input->unitBox()->setCurrentIndex(index);
        Q_EMIT input->unitBox()->activated(index);
    };
    pickUnit(dialog->editor()->quantityInput(0), QStringLiteral("ge"));
    type(dialog->editor()->quantityInput(0), QStringLiteral("5"));
    EXPECT_FALSE(awaitTask(dialog->editor()->submit())) << "the second line has no quantity";
    EXPECT_EQ(dialog->editor()->quantityInput(1)->formBox()->errorText(), QStringLiteral("此字段为必填项"));
    // 2 boxes of 10 on the second line: 100+25.
    InputUnitNumber2* second = dialog->editor()->quantityInput(1);
    pickUnit(second, QStringLiteral("he"));
    type(second, QStringLiteral("2"));
    EXPECT_EQ(dialog->stockText()->text(), QStringLiteral("100+25"));
    EXPECT_TRUE(dialog->editor()->validate());
    shoot(dialog, QStringLiteral("inwarehs_order_dialog"));
    ASSERT_TRUE(awaitTask(dialog->editor()->submit()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/sw/send_orders.do")).first().json();
    EXPECT_EQ(write(body[u"allocationList"][qsizetype(0)][u"number"]), QStringLiteral("\"5\""));
    EXPECT_EQ(body[u"allocationList"][qsizetype(1)][u"allocType"].toString(), QStringLiteral("ROT"));
}

TEST_F(StockCorrectionDialogsTest, TransferPostsThePairAndHandsTheReceipt) {
    std::optional<NodeOperationReceipt> receipt;
    PairMovementInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.source = node();
    inputs.target = std::make_shared<StockVo>(*node());
    inputs.target->id = QStringLiteral("N-2");
    inputs.target->unitId = QStringLiteral("he");
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* dialog = new AllocationDialog(std::move(inputs));
    place(dialog);
    // Empty quantities: both refused, nothing sent.
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_EQ(dialog->sourceNumber()->formBox()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(dialog->targetNumber()->formBox()->errorText(), QStringLiteral("此字段为必填项"));
    ASSERT_TRUE(waitUntil([&] { return dialog->records().source->batchId == QStringLiteral("B1"); }));
    type(dialog->sourceNumber(), QStringLiteral("5"));
    // 5 个 are half a box.
    EXPECT_EQ(dialog->records().target->number, Decimal::parse(u"0.5"));
    EXPECT_TRUE(dialog->sourceNumber()->formBox()->validate());
    EXPECT_TRUE(dialog->targetNumber()->formBox()->validate());
    shoot(dialog, QStringLiteral("allocation_dialog"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/w/insert_complete.do")).first().json();
    EXPECT_EQ(write(body), write(JsonValue(stock_correction::pairBody(*dialog->records().source,
                                                                      *dialog->records().target))));
    EXPECT_EQ(write(body[u"sourceAllocation"][u"number"]), QStringLiteral("\"-5\""));
    EXPECT_EQ(body[u"targetAllocation"][u"batchId"].toString(), QStringLiteral("B1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::stockTransfer);
    EXPECT_EQ(receipt->amount(), Decimal(5));
    EXPECT_EQ(receipt->targetAmount(), Decimal(5));
}

TEST_F(StockCorrectionDialogsTest, DefectReturnNeedsTheResponsibleEmployee) {
    PairMovementInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.source = node();
    inputs.target = node();
    inputs.target->id = QStringLiteral("N-UP");
    auto* dialog = new BadReturnDialog(std::move(inputs));
    place(dialog);
    EXPECT_EQ(dialog->wageHint(), QStringLiteral("0.8"));
    type(dialog->sourceNumber(), QStringLiteral("3"));
    EXPECT_EQ(dialog->records().target->number, Decimal(3));
    EXPECT_FALSE(awaitTask(dialog->save()));
    ASSERT_TRUE(dialog->employeField());
    EXPECT_EQ(dialog->employeField()->errorText(), QStringLiteral("此字段为必填项"));
    dialog->records().target->employeId = QStringLiteral("E1");
    shoot(dialog, QStringLiteral("bad_return_dialog"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/bw/insert_bad.do")).first().json();
    EXPECT_EQ(body[u"sourceAllocation"][u"allocType"].toString(), QStringLiteral("CB"));
    EXPECT_EQ(body[u"targetAllocation"][u"stockType"].toNumber().toInt(), 1);
    const JsonValue feedback = body[u"targetAllocation"][u"feedbackList"][qsizetype(0)];
    EXPECT_EQ(feedback[u"baseProcessId"].toString(), QStringLiteral("P1"));
    EXPECT_EQ(feedback[u"employeId"].toString(), QStringLiteral("E1"));
    EXPECT_TRUE(feedback[u"singlePrice"].isNull());
}

TEST_F(StockCorrectionDialogsTest, InventoryLossAndCountBodies) {
    std::optional<NodeOperationReceipt> receipt;
    InventoryDialogInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.allocType = QStringLiteral("CP");
    inputs.stock = node();
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* dialog = new InventoryDialog(std::move(inputs));
    place(dialog);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("盘亏"));
    ASSERT_TRUE(waitUntil([&] { return dialog->record()->batchId == QStringLiteral("B1"); }));
    type(dialog->quantityInput(), QStringLiteral("3"));
    shoot(dialog, QStringLiteral("inventory_dialog_loss"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    JsonValue body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).first().json();
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("CP"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"-3\""));
    EXPECT_EQ(body[u"batchId"].toString(), QStringLiteral("B1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::inventoryLoss);
    EXPECT_EQ(receipt->amount(), Decimal(3));

    // Count mode: the switch empties the batch; the balance of stock type 1 is its batches'.
    InventoryDialogInputs count;
    count.itemId = QStringLiteral("I1");
    count.allocType = QStringLiteral("CP");
    count.stock = node();
    auto* counting = new InventoryDialog(std::move(count));
    place(counting);
    ASSERT_TRUE(waitUntil([&] { return counting->record()->batchId == QStringLiteral("B1"); }));
    counting->setCountMode(true);
    EXPECT_FALSE(counting->record()->batchId);
    EXPECT_EQ(counting->titleLabel()->text(), QStringLiteral("盘点模式"));
    EXPECT_EQ(counting->footer()->footer()->submitButton()->text().trimmed(), QStringLiteral("提交"));
    ASSERT_TRUE(counting->originLabel());
    EXPECT_EQ(counting->originLabel()->text(), QStringLiteral("100"));
    type(counting->quantityInput(), QStringLiteral("40"));
    shoot(counting, QStringLiteral("inventory_dialog_count"));
    counting->stockTypeChanged(1);
    EXPECT_EQ(counting->originLabel()->text(), QStringLiteral("3"));
    ASSERT_TRUE(awaitTask(counting->save()));
    body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).at(1).json();
    EXPECT_FALSE(body.toObject().contains(u"allocType"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"40\""));
    EXPECT_EQ(body[u"stockType"].toNumber().toInt(), 1);
}

TEST_F(StockCorrectionDialogsTest, InventorySurplusShowsTheTagBinderAndAFixedBatch) {
    InventoryDialogInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.allocType = QStringLiteral("RP");
    inputs.stock = node();
    inputs.stock->unitId = QStringLiteral("xiang");
    inputs.preset = Decimal(60);
    auto fixed = std::make_shared<MatBatchVo>(QString());
    fixed->id = QStringLiteral("0");
    fixed->isDefault = true;
    inputs.fixedBatch = fixed;
    auto* dialog = new InventoryDialog(std::move(inputs));
    place(dialog);
    EXPECT_TRUE(dialog->tagBinder());
    // 60 个 are half a box of 12 boxes of 10.
    EXPECT_EQ(dialog->record()->number, Decimal::parse(u"0.5"));
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("inventoryFixedBatch"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("#默认批次"));
    shoot(dialog, QStringLiteral("inventory_dialog_surplus"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).first().json();
    EXPECT_EQ(body[u"batchId"].toString(), QStringLiteral("0"));
    EXPECT_EQ(body[u"batchCode"].toString(), QString());
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("RP"));
}

// The machine status board counts a reconciliation group's node through the registered screen.
TEST_F(StockCorrectionDialogsTest, TheBoardsReconciliationCountOpensTheInventoryScreenByName) {
    registerStockCorrectionScreens(router().screens());
    struct Case {
        const char* name;
        QString movementType;
        bool defaultBatch;
        std::optional<QString> batchId;
        QString batchCode;
        QString title;
        QString wantBatchId;
        QString wantBatchCode;
    };
    const Case cases[] = {
        {"conflict on the default batch", u"RP"_qs, true, std::nullopt, QString(), u"盘盈"_qs, u"0"_qs, QString()},
        {"shortage on a batch", u"CP"_qs, false, u"B7"_qs, u"L-7"_qs, u"盘亏"_qs, u"B7"_qs, u"L-7"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconciliationCountRequest request;
        request.itemId = u"I1"_qs;
        request.movementType = c.movementType;
        request.stock = node();
        request.stock->unitId = u"xiang"_qs;
        request.quantity = 60;
        request.defaultBatch = c.defaultBatch;
        request.batchId = c.batchId;
        request.batchCode = c.batchCode;
        QWidget* screen = buildReconciliationInventoryScreen(nullptr, request);
        auto* dialog = qobject_cast<InventoryDialog*>(screen);
        ASSERT_TRUE(dialog) << (screen ? screen->metaObject()->className() : "nothing");
        place(dialog);
        EXPECT_FALSE(dialog->countMode());
        EXPECT_EQ(dialog->titleLabel()->text(), c.title);
        const StockAllocationVo& record = *dialog->record();
        EXPECT_EQ(record.belongItemId, u"I1"_qs);
        EXPECT_EQ(record.allocType, c.movementType);
        EXPECT_EQ(record.nodeId, request.stock->id);
        EXPECT_EQ(record.batchId, c.wantBatchId);
        EXPECT_EQ(record.batchCode.value_or(QString()), c.wantBatchCode);
        // The difference is in base units: 60 个 are half a box.
        EXPECT_EQ(record.number, Decimal::parse(u"0.5"));
        // The batch is fixed: no batch picker, its text instead.
        EXPECT_TRUE(dialog->findChild<QLabel*>(u"inventoryFixedBatch"_qs));
        if (c.defaultBatch)
            shoot(dialog, u"board_reconciliation_inventory"_qs);
        delete dialog;
    }
}

TEST_F(StockCorrectionDialogsTest, DefectRollbackPostsThePairOfTheNode) {
    auto* dialog = new ScrapAddDialog(node(), QStringLiteral("I1"));
    place(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->records().source->batchId == QStringLiteral("B1"); }));
    type(dialog->quantityInput(), QStringLiteral("3"));
    shoot(dialog, QStringLiteral("scrap_add_dialog"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/bw/insert_complete.do")).first().json();
    EXPECT_EQ(write(body[u"sourceAllocation"][u"number"]), QStringLiteral("\"-3\""));
    EXPECT_EQ(body[u"sourceAllocation"][u"relatedNodeId"].toString(), QStringLiteral("N-FG"));
    EXPECT_EQ(write(body[u"targetAllocation"][u"number"]), QStringLiteral("\"3\""));
    EXPECT_EQ(body[u"targetAllocation"][u"stockType"].toNumber().toInt(), 1);
    EXPECT_EQ(body[u"targetAllocation"][u"batchId"].toString(), QStringLiteral("B1"));
}

TEST_F(StockCorrectionDialogsTest, RepairStartRefusesTooMuchAndCreatesItsTask) {
    std::optional<NodeOperationReceipt> receipt;
    RepairDialogInputs inputs;
    inputs.stock = node();
    inputs.itemId = QStringLiteral("I1");
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* dialog = new RepairAddDialog(std::move(inputs), &clock);
    place(dialog);
    EXPECT_EQ(dialog->quantityInput()->numberBox()->lineEdit()->placeholderText(), QStringLiteral("20个"));
    type(dialog->quantityInput(), QStringLiteral("21"));
    EXPECT_FALSE(awaitTask(dialog->save()));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("当前节点没有足够可供修理的不良品")));
    type(dialog->quantityInput(), QStringLiteral("5"));
    auto* toggle = dialog->findChild<VMSwitch*>(QStringLiteral("repairAddCreateTask"));
    ASSERT_TRUE(toggle);
    toggle->toggle()->click();
    EXPECT_TRUE(dialog->createTask());
    ASSERT_TRUE(dialog->taskSection());
    ASSERT_TRUE(dialog->pendingTask());
    EXPECT_EQ(dialog->process()->id, QStringLiteral("P1"));
    dialog->setAssignedEmploye(QStringLiteral("E1"));
    shoot(dialog, QStringLiteral("repair_add_dialog"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/benches/w/insert_task_repair.do")).first().json();
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"-5\""));
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("CX"));
    EXPECT_EQ(body[u"taskVo"][u"sts"].toString(), QStringLiteral("P"));
    EXPECT_EQ(body[u"taskVo"][u"assignedEmployeId"].toString(), QStringLiteral("E1"));
    EXPECT_TRUE(body[u"taskVo"].toObject().contains(u"assignedMachineId"));
    EXPECT_EQ(body[u"taskVo"][u"processList"][qsizetype(0)][u"baseProcessId"].toString(), QStringLiteral("P1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::repairStart);
    ASSERT_TRUE(receipt->task());
    EXPECT_TRUE(receipt->task()->created);
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/rew/add_repair.do")).isEmpty());
}

TEST_F(StockCorrectionDialogsTest, RepairFeedbackFollowsTheTaskAndPostsItsConversion) {
    auto notRepair = std::make_shared<TaskVo>();
    notRepair->id = QStringLiteral("T0");
    notRepair->repairTask = false;
    RepairDialogInputs refused;
    refused.stock = node();
    refused.task = notRepair;
    auto* closing = new RepairUpdateDialog(std::move(refused), &clock);
    place(closing);
    ASSERT_TRUE(waitUntil([&] { return closing->closedAtOnce(); }));

    auto task = std::make_shared<TaskVo>();
    task->id = QStringLiteral("T1");
    task->repairTask = true;
    task->belongItemId = QStringLiteral("I1");
    task->assignedEmployeId = QStringLiteral("E1");
    task->realAmount = Decimal(10);
    task->finishAmount = Decimal(4);
    std::optional<NodeOperationReceipt> receipt;
    RepairDialogInputs inputs;
    inputs.stock = node();
    inputs.itemId = QStringLiteral("I1");
    inputs.task = task;
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* dialog = new RepairUpdateDialog(std::move(inputs), &clock);
    place(dialog);
    EXPECT_EQ(dialog->quantityInput()->numberBox()->lineEdit()->placeholderText(), QStringLiteral("6"));
    EXPECT_EQ(dialog->defaultWage(), QStringLiteral("2.5"));
    ASSERT_TRUE(waitUntil([&] { return dialog->record()->employeId == QStringLiteral("E1"); }));
    ASSERT_TRUE(waitUntil([&] { return dialog->record()->batchId == QStringLiteral("B2"); }));
    EXPECT_EQ(dialog->convert().sourceType, 1);
    type(dialog->quantityInput(), QStringLiteral("4"));
    shoot(dialog, QStringLiteral("repair_update_dialog"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/rew/update_repair.do")).first().json();
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"4\""));
    EXPECT_EQ(body[u"taskId"].toString(), QStringLiteral("T1"));
    EXPECT_EQ(write(body[u"convertList"][qsizetype(0)][u"number"]), QStringLiteral("\"-4\""));
    EXPECT_EQ(body[u"convertList"][qsizetype(0)][u"convertType"].toString(), QStringLiteral("X"));
    EXPECT_EQ(body[u"feedbackList"][qsizetype(0)][u"baseProcessId"].toString(), QStringLiteral("P1"));
    EXPECT_TRUE(body[u"relatedNodeId"].isNull());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::repairFeedback);
    ASSERT_TRUE(receipt->task());
    EXPECT_EQ(receipt->task()->taskId, QStringLiteral("T1"));
}
