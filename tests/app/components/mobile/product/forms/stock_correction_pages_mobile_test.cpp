#include "components/mobile/product/forms/inventory_dialog_mobile.h"
#include "components/mobile/product/forms/repair_update_dialog_mobile.h"
#include "components/mobile/product/forms/stock_correction_mobile_screens.h"

#include "app/components/desktop/product/forms/stock_correction_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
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

class StockCorrectionPagesMobileTest : public StockCorrectionFormTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_product_price_w")};
        setUpCorrection(420, 900,
                        {QStringLiteral("biz/allocation/pw/inventory.do"),
                         QStringLiteral("biz/allocation/rew/update_repair.do")},
                        QStringLiteral("mobile_forms"));
        server.route(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"),
                     [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray())); });
        // The batch records behind the entries, and the surplus picker's route and candidates.
        server.route(QStringLiteral("biz/batch/r/select_by_ids.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonReader::parse(
                QStringLiteral(R"([{"id":"B1","code":"L-1"},{"id":"B2","code":"L-2"}])")));
        });
        server.route(QStringLiteral("biz/batch/r/load_physical_batch_route.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonReader::parse(QStringLiteral(R"(["N-FG"])")));
        });
        server.route(QStringLiteral("biz/batch/r/select_physical_batch_route_candidates.ajax"),
                     [](const RecordedRequest&) {
                         return FakeReply::success(
                             JsonReader::parse(QStringLiteral(R"([{"id":"B1","code":"L-1","eventNodeId":"N-FG"}])")));
                     });
        navigator = new Navigator();
        navigator->push(new PageRoute(QStringLiteral("home"), [this](QWidget* parent) {
            home = new QWidget(parent);
            return home.data();
        }));
        place(navigator);
    }

    // Pushes the page as the node card's mobile variant does; the page once built.
    template <typename Page>
    Page* push(std::function<Page*(QWidget*)> build) {
        Page* page = nullptr;
        closed = navigator->push(new PageRoute(QStringLiteral("page"), [&page, build](QWidget* parent) -> QWidget* {
            page = build(parent);
            return page;
        }));
        EXPECT_TRUE(waitUntil([&] { return page != nullptr; }));
        processEventsFor(std::chrono::milliseconds(0));
        return page;
    }

    Navigator* navigator = nullptr;
    QPointer<QWidget> home;
    QFuture<QVariant> closed;
};

}  // namespace

TEST_F(StockCorrectionPagesMobileTest, InventoryLossPostsTheNegatedQuantityAndClosesWithTheReceipt) {
    std::optional<NodeOperationReceipt> receipt;
    InventoryDialogInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.allocType = QStringLiteral("CP");
    inputs.stock = node();
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* page = push<InventoryDialogMobile>(
        [&](QWidget* parent) { return new InventoryDialogMobile(std::move(inputs), parent); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("盘亏"));
    EXPECT_FALSE(page->tagBinder());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("保存"));
    ASSERT_TRUE(waitUntil([&] { return page->record()->batchId == QStringLiteral("B1"); }));
    // The node brought its batches: nothing is loaded.
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/stock/r/load_stock_batchs.ajax")).isEmpty());

    type(page->quantityInput(), QStringLiteral("3"));
    shoot(page, QStringLiteral("inventory_dialog_mobile_loss"));
    // An empty quantity is refused before anything is sent.
    type(page->quantityInput(), QString());
    EXPECT_FALSE(awaitTask(page->submit()));
    EXPECT_EQ(page->quantityInput()->formBox()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).isEmpty());
    type(page->quantityInput(), QStringLiteral("3"));
    ASSERT_TRUE(awaitTask(page->submit()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).first().json();
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("CP"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"-3\""));
    EXPECT_EQ(body[u"batchId"].toString(), QStringLiteral("B1"));
    EXPECT_EQ(body[u"belongItemId"].toString(), QStringLiteral("I1"));
    EXPECT_TRUE(body[u"expandByBatchId"].isNull());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::inventoryLoss);
    EXPECT_EQ(receipt->amount(), Decimal(3));
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), QVariant(true));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("保存成功")));
}

TEST_F(StockCorrectionPagesMobileTest, InventoryCountModeEmptiesTheBatchAndPostsTheBalanceWithoutAType) {
    std::optional<NodeOperationReceipt> receipt;
    InventoryDialogInputs inputs;
    inputs.itemId = QStringLiteral("I1");
    inputs.allocType = QStringLiteral("CP");
    inputs.stock = node();
    inputs.onCompleted = [&](const NodeOperationReceipt& r) { receipt = r; };
    auto* page = push<InventoryDialogMobile>(
        [&](QWidget* parent) { return new InventoryDialogMobile(std::move(inputs), parent); });
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->record()->batchId == QStringLiteral("B1"); }));
    type(page->quantityInput(), QStringLiteral("7"));

    // The title bar's switch: the batch goes, the quantity stays.
    page->modeSwitch()->toggle()->click();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(page->inventoryMode());
    EXPECT_FALSE(page->record()->batchId);
    EXPECT_FALSE(page->batchField());
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("盘点模式"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("提交"));
    EXPECT_EQ(page->record()->number, Decimal(7));
    EXPECT_EQ(page->quantityInput()->numberBox()->lineEdit()->text(), QStringLiteral("7"));
    ASSERT_TRUE(page->originText());
    EXPECT_EQ(page->originText()->textView()->text(), QStringLiteral("100个"));

    // Back to the loss: its picker chooses afresh.
    page->setInventoryMode(false);
    ASSERT_TRUE(waitUntil([&] { return page->record()->batchId == QStringLiteral("B1"); }));
    EXPECT_EQ(page->record()->number, Decimal(7));
    page->setInventoryMode(true);

    // The balance of a defect type is the sum of its batches.
    page->stockTypeChanged(1);
    EXPECT_EQ(page->originText()->textView()->text(), QStringLiteral("3个"));
    type(page->quantityInput(), QStringLiteral("40"));
    shoot(page, QStringLiteral("inventory_dialog_mobile_count"));
    ASSERT_TRUE(awaitTask(page->submit()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).first().json();
    EXPECT_FALSE(body.toObject().contains(u"allocType"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"40\""));
    EXPECT_EQ(body[u"stockType"].toNumber().toInt(), 1);
    EXPECT_TRUE(body[u"batchId"].isNull());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::inventoryCount);
    EXPECT_EQ(receipt->absoluteAmount(), std::optional<Decimal>(Decimal(40)));
    EXPECT_EQ(receipt->amount(), Decimal(0));
}

TEST_F(StockCorrectionPagesMobileTest, InventorySurplusBindsTagsAndALossWithoutBatchesLoadsThemOnce) {
    InventoryDialogInputs surplus;
    surplus.itemId = QStringLiteral("I1");
    surplus.allocType = QStringLiteral("RP");
    surplus.stock = node();
    auto* page = push<InventoryDialogMobile>(
        [&](QWidget* parent) { return new InventoryDialogMobile(std::move(surplus), parent); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("盘盈"));
    EXPECT_TRUE(page->tagBinder());
    ASSERT_TRUE(page->batchField());
    EXPECT_EQ(page->batchField()->objectName(), QStringLiteral("inventoryMobileSurplusBatch"));
    type(page->quantityInput(), QStringLiteral("2"));
    shoot(page, QStringLiteral("inventory_dialog_mobile_surplus"));
    // Count mode hides the tag panel.
    page->setInventoryMode(true);
    EXPECT_FALSE(page->tagBinder());
    page->setInventoryMode(false);
    ASSERT_TRUE(page->tagBinder());
    ASSERT_TRUE(awaitTask(page->submit()));
    JsonValue body = requestsTo(QStringLiteral("biz/allocation/pw/inventory.do")).first().json();
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("RP"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"2\""));
    EXPECT_TRUE(body[u"tagList"].isNull());
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));

    // A loss on a node that came without its batch list loads it once; nothing comes back.
    InventoryDialogInputs loss;
    loss.allocType = QStringLiteral("CP");
    loss.stock = node();
    loss.stock->allStockBatchList.reset();
    auto* second = push<InventoryDialogMobile>(
        [&](QWidget* parent) { return new InventoryDialogMobile(std::move(loss), parent); });
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return second->batchList().has_value(); }));
    EXPECT_TRUE(second->batchList()->empty());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requestsTo(QStringLiteral("biz/stock/r/load_stock_batchs.ajax")).size(), 1);
    EXPECT_FALSE(second->record()->batchId);
}

TEST_F(StockCorrectionPagesMobileTest, RepairResultFollowsTheTaskAndPostsItsConversion) {
    // A task that is no repair task closes the page at once.
    auto notRepair = std::make_shared<TaskVo>();
    notRepair->id = QStringLiteral("T0");
    notRepair->repairTask = false;
    RepairDialogInputs refused;
    refused.stock = node();
    refused.task = notRepair;
    auto* closing = push<RepairUpdateDialogMobile>(
        [&](QWidget* parent) { return new RepairUpdateDialogMobile(std::move(refused), &clock, parent); });
    ASSERT_TRUE(closing);
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
    EXPECT_FALSE(closed.result().isValid());

    auto task = std::make_shared<TaskVo>();
    task->id = QStringLiteral("T1");
    task->code = QStringLiteral("FX-01");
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
    auto* page = push<RepairUpdateDialogMobile>(
        [&](QWidget* parent) { return new RepairUpdateDialogMobile(std::move(inputs), &clock, parent); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->quantityInput()->numberBox()->lineEdit()->placeholderText(), QStringLiteral("6"));
    EXPECT_EQ(page->defaultWage(), QStringLiteral("2.5"));
    EXPECT_FALSE(page->partnerField());
    ASSERT_TRUE(page->wageRow());
    EXPECT_FALSE(page->wageRow()->isHidden());
    // The schedule's process and the task's employee arrive with the schedule.
    ASSERT_TRUE(waitUntil([&] { return page->record()->employeId == QStringLiteral("E1"); }));
    EXPECT_EQ(page->process()->id, QStringLiteral("P1"));
    ASSERT_TRUE(waitUntil([&] { return page->record()->batchId == QStringLiteral("B2"); }));
    EXPECT_EQ(page->convert().sourceType, 1);
    // Another type after repair has no default wage.
    page->stockTypeChanged(2);
    EXPECT_EQ(page->defaultWage(), QString());
    page->stockTypeChanged(0);
    EXPECT_EQ(page->defaultWage(), QStringLiteral("2.5"));
    type(page->quantityInput(), QStringLiteral("4"));
    shoot(page, QStringLiteral("repair_update_dialog_mobile"));
    ASSERT_TRUE(awaitTask(page->submit()));
    const JsonValue body = requestsTo(QStringLiteral("biz/allocation/rew/update_repair.do")).first().json();
    EXPECT_EQ(body[u"allocType"].toString(), QStringLiteral("RX"));
    EXPECT_EQ(write(body[u"number"]), QStringLiteral("\"4\""));
    EXPECT_EQ(body[u"taskId"].toString(), QStringLiteral("T1"));
    EXPECT_EQ(body[u"batchId"].toString(), QStringLiteral("B2"));
    const JsonValue convert = body[u"convertList"][qsizetype(0)];
    EXPECT_EQ(write(convert[u"number"]), QStringLiteral("\"-4\""));
    EXPECT_EQ(convert[u"convertType"].toString(), QStringLiteral("X"));
    EXPECT_EQ(convert[u"sourceType"].toNumber().toInt(), 1);
    EXPECT_EQ(body[u"feedbackList"][qsizetype(0)][u"baseProcessId"].toString(), QStringLiteral("P1"));
    EXPECT_EQ(body[u"feedbackList"][qsizetype(0)][u"employeId"].toString(), QStringLiteral("E1"));
    EXPECT_TRUE(body[u"relatedNodeId"].isNull());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::repairFeedback);
    ASSERT_TRUE(receipt->task());
    EXPECT_EQ(receipt->task()->taskId, QStringLiteral("T1"));
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), QVariant(true));
}

TEST_F(StockCorrectionPagesMobileTest, RepairResultOnAnOutsourcedNodeAsksForItsProcessor) {
    RepairDialogInputs inputs;
    inputs.stock = node();
    inputs.stock->type = QStringLiteral("Outsource");
    auto* page = push<RepairUpdateDialogMobile>(
        [&](QWidget* parent) { return new RepairUpdateDialogMobile(std::move(inputs), &clock, parent); });
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->partnerField());
    EXPECT_FALSE(page->employeField());
    EXPECT_FALSE(page->processBox());
    // Processes still bring the wage to holders of the price right.
    EXPECT_FALSE(page->wageRow()->isHidden());
    type(page->quantityInput(), QStringLiteral("2"));
    shoot(page, QStringLiteral("repair_update_dialog_mobile_outsource"));
    EXPECT_FALSE(awaitTask(page->submit()));
    EXPECT_EQ(page->partnerField()->errorText(), QStringLiteral("此字段为必填项"));
    EXPECT_FALSE(page->submitting());
    EXPECT_TRUE(page->submitButton()->isEnabled());
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/rew/update_repair.do")).isEmpty());
}

TEST_F(StockCorrectionPagesMobileTest, PagesOpenByNameWithTheirRequest) {
    RoutePageRegistry screens;
    registerStockCorrectionMobileScreens(screens);
    StockFormRequest request;
    request.stock = node();
    request.itemId = QStringLiteral("I1");
    request.allocType = QStringLiteral("CP");
    request.countMode = true;
    RoutePageContext context;
    context.screen = QStringLiteral("InventoryDialogMobile");
    context.extra = QVariant::fromValue(request);
    std::unique_ptr<QWidget> built(screens.build(context, nullptr));
    auto* inventory = dynamic_cast<InventoryDialogMobile*>(built.get());
    ASSERT_TRUE(inventory);
    EXPECT_TRUE(inventory->inventoryMode());
    EXPECT_EQ(inventory->record()->allocType, QStringLiteral("CP"));
    EXPECT_EQ(inventory->record()->nodeId, QStringLiteral("N-FG"));

    context.screen = QStringLiteral("RepairUpdateDialogMobile");
    std::unique_ptr<QWidget> repair(screens.build(context, nullptr));
    auto* update = dynamic_cast<RepairUpdateDialogMobile*>(repair.get());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->record()->allocType, QStringLiteral("RX"));
    EXPECT_EQ(update->record()->belongItemId, QStringLiteral("I1"));
    for (const QString& name :
         {QStringLiteral("DirectCustomerShipmentPageMobile"), QStringLiteral("DirectCustomerReturnPageMobile")})
        EXPECT_TRUE(screens.hasScreen(name)) << name.toStdString();
}

TEST_F(StockCorrectionPagesMobileTest, NodeCardOnMobilePushesThePageAndAnswersWithItsResult) {
    registerStockCorrectionMobileScreens(router().screens());
    NodeOperationOpeners openers;
    registerStockCorrectionOpeners(openers);
    ASSERT_TRUE(waitUntil([&] { return !home.isNull(); }));
    NodeOperationLaunchInputs in;
    in.stock = node();
    in.itemId = QStringLiteral("I1");
    in.context = home.data();
    in.mobile = true;
    std::optional<NodeOperationReceipt> receipt;
    auto opened = openers.find(NodeCardButtonId::inventoryLoss)(
        in, [&receipt](NodeOperationReceipt r) { receipt = std::move(r); });
    InventoryDialogMobile* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<InventoryDialogMobile*>()) != nullptr; }));
    EXPECT_EQ(page->record()->allocType, QStringLiteral("CP"));
    EXPECT_FALSE(page->inventoryMode());
    ASSERT_TRUE(waitUntil([&] { return page->record()->batchId == QStringLiteral("B1"); }));
    type(page->quantityInput(), QStringLiteral("3"));
    ASSERT_TRUE(awaitTask(page->submit()));
    const std::optional<bool> answer = awaitTask(std::move(opened));
    EXPECT_EQ(answer, std::optional<bool>(true));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::inventoryLoss);

    // Leaving the page by its back button answers nothing.
    in.mobile = true;
    auto repair = openers.find(NodeCardButtonId::repairFeedback)(in, {});
    RepairUpdateDialogMobile* repairPage = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (repairPage = window->findChild<RepairUpdateDialogMobile*>()) != nullptr; }));
    auto* back = repairPage->findChild<QPushButton*>(QStringLiteral("repairUpdateMobileBack"));
    ASSERT_TRUE(back);
    back->click();
    EXPECT_EQ(awaitTask(std::move(repair)), std::nullopt);
    EXPECT_TRUE(requestsTo(QStringLiteral("biz/allocation/rew/update_repair.do")).isEmpty());
}
