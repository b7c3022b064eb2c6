#include "components/desktop/product/forms/allocation_dialog.h"
#include "components/desktop/product/forms/inventory_dialog.h"
#include "components/mobile/product/forms/inventory_dialog_mobile.h"
#include "components/mobile/product/forms/repair_update_dialog_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/product/forms/stock_correction_logic.h"
#include "dao/common_dao.h"
#include "demo_stock_correction_routes.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"

#include <gtest/gtest.h>
#include <QLineEdit>

namespace {

// The demo server books what the stock correction forms post, and refuses what it would not.
class StockCorrectionDemoRoutesTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        addUnits();
        balance = installDemoStockCorrectionRoutes(server);
    }
    static std::shared_ptr<StockVo> stock(const char* id) {
        auto node = std::make_shared<StockVo>();
        node->id = QString::fromUtf8(id);
        node->unitId = QStringLiteral("ge");
        node->stockAmount = Decimal(50);
        return node;
    }
    static void type(InputUnitNumber2* input, const QString& text) {
        QLineEdit* edit = input->numberBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    DemoStockCorrectionBalance balance;
};

}  // namespace

TEST_F(StockCorrectionDemoRoutesTest, TransferAndCountAreBookedWrongSignsRefused) {
    PairMovementInputs inputs;
    inputs.source = stock("S");
    inputs.target = stock("T");
    auto* dialog = new AllocationDialog(std::move(inputs));
    place(dialog);
    type(dialog->sourceNumber(), QStringLiteral("7"));
    ASSERT_TRUE(awaitTask(dialog->save()));
    EXPECT_EQ(balance(QStringLiteral("S"), 0), QStringLiteral("-7"));
    EXPECT_EQ(balance(QStringLiteral("T"), 0), QStringLiteral("7"));

    InventoryDialogInputs count;
    count.stock = stock("S");
    count.countMode = true;
    auto* inventory = new InventoryDialog(std::move(count));
    place(inventory);
    type(inventory->quantityInput(), QStringLiteral("40"));
    ASSERT_TRUE(awaitTask(inventory->save()));
    EXPECT_EQ(balance(QStringLiteral("S"), 0), QStringLiteral("40"));

    // A pair whose target leaves stock is refused.
    stock_correction::PairRecords pair = stock_correction::transferPair(std::nullopt, *stock("S"), *stock("T"));
    pair.source->number = Decimal(3);
    pair.target->number = Decimal(3);
    const CommonMessage refused = awaitTask(CommonDao::doSave(QStringLiteral("biz/allocation/w/insert_complete.do"),
                                                              JsonValue(stock_correction::pairBody(*pair.source, *pair.target))));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(balance(QStringLiteral("T"), 0), QStringLiteral("7"));
}

TEST_F(StockCorrectionDemoRoutesTest, MobileLossAndRepairResultAreBookedAConversionOutOfStepRefused) {
    InventoryDialogInputs loss;
    loss.stock = stock("S");
    loss.allocType = QStringLiteral("CP");
    loss.stock->allStockBatchList = std::vector<StockBatchVo>();
    auto* inventory = new InventoryDialogMobile(std::move(loss));
    place(inventory);
    type(inventory->quantityInput(), QStringLiteral("5"));
    ASSERT_TRUE(awaitTask(inventory->submit()));
    EXPECT_EQ(balance(QStringLiteral("S"), 0), QStringLiteral("-5"));

    // Stock of type 1 under repair at the node comes back qualified.
    RepairDialogInputs inputs;
    inputs.stock = stock("R");
    inputs.stock->distributedList = std::vector<StockDistributedVo>{
        StockDistributedVo::fromJson(JsonValue(JsonObject{{QStringLiteral("batchId"), JsonValue(QStringLiteral("B9"))},
                                                          {QStringLiteral("stockType"), JsonValue(qint64(1))},
                                                          {QStringLiteral("nextNodeId"), JsonValue(QStringLiteral("R"))},
                                                          {QStringLiteral("amount"), JsonValue(QStringLiteral("6"))}}))};
    auto* repair = new RepairUpdateDialogMobile(std::move(inputs));
    place(repair);
    ASSERT_TRUE(waitUntil([&] { return repair->record()->batchId == QStringLiteral("B9"); }));
    type(repair->quantityInput(), QStringLiteral("4"));
    ASSERT_TRUE(awaitTask(repair->submit()));
    EXPECT_EQ(balance(QStringLiteral("R"), 0), QStringLiteral("4"));

    // A conversion line that does not take the quantity out of the repair is refused.
    auto record = stock_correction::repairFeedbackRecord(*stock("R"), std::nullopt, nullptr);
    StockConvertVo convert = stock_correction::repairFeedbackConvert(*stock("R"));
    record->number = Decimal(2);
    record->unitId = QStringLiteral("ge");
    stock_correction::prepareRepairFeedback(*record, convert, *stock("R"), nullptr, std::nullopt);
    (*record->convertList)[0].number = Decimal(2);
    const CommonMessage refused =
        awaitTask(CommonDao::doSave(QStringLiteral("biz/allocation/rew/update_repair.do"), *record));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(balance(QStringLiteral("R"), 0), QStringLiteral("4"));
}
