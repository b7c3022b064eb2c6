// The flow forms opened by name from the machine status board, with the board's own requests.
#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/desktop/product/forms/inwaresh_outsource_dialog.h"
#include "components/desktop/product/forms/inwaresh_purchase_dialog.h"
#include "components/desktop/product/forms/outwarehs_batch_dialog.h"
#include "components/desktop/product/forms/outwarehs_stock_dialog.h"

#include <gtest/gtest.h>

namespace {

const char* kBoardPurchaseNodeJson = R"({"id":"n-buy","name":"圆钢采购","unitId":"ge","type":"Purchase"})";
const char* kBoardOutsourceNodeJson =
    R"({"id":"n-out","name":"外协热处理","unitId":"ge","type":"Outsource"})";
const char* kBoardWeldNodeJson = R"({"id":"n-weld","name":"焊接","unitId":"ge","type":"Production"})";
const char* kBoardPressNodeJson =
    R"({"id":"n-press","name":"冲压","unitId":"ge","number":"2","baseNum":"1","type":"Production"})";

class FlowFormScreenRequestsTest : public FlowFormTest {
protected:
    void SetUp() override {
        FlowFormTest::SetUp();
        registerFlowFormScreens(screens);
    }

    // The task as the board hands it over: its id, item, partner and node.
    static MachineTaskFormRequest taskRequest(const char* nodeJson) {
        MachineTaskFormRequest request;
        request.task.id = QStringLiteral("T-7");
        request.task.belongItemId = QStringLiteral("i-gear");
        request.task.partnerId = QStringLiteral("p-9");
        request.task.stockNode = stock(nodeJson);
        request.stock = stock(nodeJson);
        return request;
    }

    template <class Dialog>
    Dialog* build(const QString& screen, const QVariant& extra) {
        RoutePageContext context;
        context.screen = screen;
        context.extra = extra;
        page.reset(screens.build(context, nullptr));
        return qobject_cast<Dialog*>(page.get());
    }

    RoutePageRegistry screens;
    std::unique_ptr<QWidget> page;
};

TEST_F(FlowFormScreenRequestsTest, TheReportOfAPurchaseTaskOpensTheReceiptForTheTask) {
    MachineTaskFormRequest request = taskRequest(kBoardPurchaseNodeJson);
    request.allocType = QStringLiteral("RG");
    auto* dialog =
        build<InwareshPurchaseDialog>(QStringLiteral("InwareshPurchaseDialog"), QVariant::fromValue(request));
    ASSERT_TRUE(dialog);
    const PurchaseFormInputs& inputs = dialog->session().inputs();
    EXPECT_EQ(inputs.node->id, QStringLiteral("n-buy"));
    EXPECT_EQ(inputs.allocType, QStringLiteral("RG"));
    EXPECT_FALSE(dialog->session().isReturn());
    ASSERT_TRUE(inputs.task);
    EXPECT_EQ(inputs.task->id, QStringLiteral("T-7"));
    // No item of its own: the form goes by the task's.
    EXPECT_EQ(inputs.belongItemId, std::nullopt);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(640, 560)));
    shoot(dialog, QStringLiteral("board_task_purchase_receipt"));
}

TEST_F(FlowFormScreenRequestsTest, TheReportOfAnOutsourcedTaskOpensTheOutsourcingReceiptForTheTask) {
    const MachineTaskFormRequest request = taskRequest(kBoardOutsourceNodeJson);
    auto* dialog = build<InwareshOutsourceDialog>(QStringLiteral("InwareshOutsourceDialog"),
                                                  QVariant::fromValue(request));
    ASSERT_TRUE(dialog);
    const OutsourceFormInputs& inputs = dialog->session().inputs();
    EXPECT_EQ(inputs.node->id, QStringLiteral("n-out"));
    ASSERT_TRUE(inputs.task);
    EXPECT_EQ(inputs.task->id, QStringLiteral("T-7"));
    EXPECT_EQ(inputs.children, std::nullopt);
}

TEST_F(FlowFormScreenRequestsTest, PickingMaterialForATaskOpensThePickingOfItsNode) {
    struct Case {
        const char* node;
        const char* allocType;
        std::optional<QString> partnerId;
    };
    for (const Case& c : {Case{kBoardWeldNodeJson, "CS", std::nullopt},
                          Case{kBoardOutsourceNodeJson, "CW", QStringLiteral("p-9")}}) {
        MachineTaskFormRequest request = taskRequest(c.node);
        request.allocType = QString::fromLatin1(c.allocType);
        request.itemId = QStringLiteral("i-gear");
        request.partnerId = c.partnerId;
        auto* dialog =
            build<OutwarehsBatchDialog>(QStringLiteral("OutwarehsBatchDialog"), QVariant::fromValue(request));
        ASSERT_TRUE(dialog) << c.allocType;
        const PickingFormInputs& inputs = dialog->session().inputs();
        EXPECT_EQ(inputs.node->id, request.stock->id);
        EXPECT_EQ(inputs.allocType, QString::fromLatin1(c.allocType));
        EXPECT_EQ(inputs.belongItemId, QStringLiteral("i-gear"));
        EXPECT_EQ(inputs.taskId, QStringLiteral("T-7"));
        EXPECT_EQ(inputs.partnerId, c.partnerId);
        EXPECT_TRUE(inputs.presetAllocations.empty());
    }
    // Without the task's node the board's request opens nothing.
    MachineTaskFormRequest bare = taskRequest(kBoardWeldNodeJson);
    bare.stock = nullptr;
    EXPECT_FALSE(
        build<OutwarehsBatchDialog>(QStringLiteral("OutwarehsBatchDialog"), QVariant::fromValue(bare)));
    ASSERT_TRUE(page);
}

TEST_F(FlowFormScreenRequestsTest, ALotsStockOutOpensTheStockOutWithItsTags) {
    ShelfLotFormRequest request;
    request.source = stock(kBoardPressNodeJson);
    request.target = stock(kBoardWeldNodeJson);
    request.itemId = QStringLiteral("i-gear");
    request.batchId = QStringLiteral("b-1");
    for (const QString& id : {QStringLiteral("tag-1"), QStringLiteral("tag-2")}) {
        BizTagVo tag;
        tag.id = id;
        tag.batchId = QStringLiteral("b-1");
        request.tags.push_back(tag);
    }
    auto* dialog =
        build<OutwarehsStockDialog>(QStringLiteral("OutwarehsStockDialog"), QVariant::fromValue(request));
    ASSERT_TRUE(dialog);
    const StockOutFormInputs& inputs = dialog->session().inputs();
    EXPECT_EQ(inputs.node->id, QStringLiteral("n-press"));
    ASSERT_TRUE(inputs.nextNode);
    EXPECT_EQ(inputs.nextNode->id, QStringLiteral("n-weld"));
    EXPECT_EQ(inputs.belongItemId, QStringLiteral("i-gear"));
    EXPECT_EQ(inputs.focusBatchId, QStringLiteral("b-1"));
    ASSERT_EQ(inputs.presetTags.size(), 2u);
    EXPECT_EQ(inputs.presetTags[1]->id, QStringLiteral("tag-2"));
    EXPECT_FALSE(inputs.splitEnabled);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(640, 560)));
    shoot(dialog, QStringLiteral("board_lot_stock_out"));
    // A lot without a target node: the placeholder.
    request.target = nullptr;
    EXPECT_FALSE(
        build<OutwarehsStockDialog>(QStringLiteral("OutwarehsStockDialog"), QVariant::fromValue(request)));
    ASSERT_TRUE(page);
}

}  // namespace
