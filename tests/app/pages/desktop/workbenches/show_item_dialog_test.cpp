#include "pages/desktop/workbenches/show_item_dialog.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/drawer/batch_detail_drawer.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "demo_product_routes.h"

#include <gtest/gtest.h>

class ShowItemDialogTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoProductRoutes(server);
        routeUser(signedInUser({QStringLiteral("basic_node_r"), QStringLiteral("biz_stock_r")}));
        start();
    }
    void TearDown() override {
        processEventsFor(std::chrono::milliseconds(100));
        CoreStateTest::TearDown();
    }
};

TEST_F(ShowItemDialogTest, TheGivenBatchIdWinsAndOnlyABatchWithAnIdGetsTheDrawer) {
    struct Case {
        std::optional<QString> batchId;
        std::optional<QString> focusBatchId;
        std::optional<QString> focused;
        bool drawer;
    };
    const Case cases[] = {
        {QStringLiteral("b1"), std::nullopt, QStringLiteral("b1"), true},
        {QStringLiteral("b1"), QStringLiteral("b9"), QStringLiteral("b9"), true},
        {std::nullopt, QStringLiteral("b9"), QStringLiteral("b9"), false},  // no id: no drawer, still focused
    };
    for (const Case& c : cases) {
        ShowItemDialogArgs args;
        args.itemId = QStringLiteral("p-reducer");
        args.initCurNodeId = QStringLiteral("r-rough");
        MatBatchVo batch(QStringLiteral("B-001"));
        batch.id = c.batchId;
        batch.eventNodeId = QStringLiteral("r-cut");
        args.matBatchVo = batch;
        args.focusBatchId = c.focusBatchId;
        ShowItemDialogContent content(args, QSize(1600, 1000));
        EXPECT_EQ(content.state().focusBatchId(), c.focused);
        // The code and the event node come from the record in every case.
        EXPECT_EQ(content.state().focusBatchCode(), QStringLiteral("B-001"));
        EXPECT_EQ(content.state().focusBatchEventId(), QStringLiteral("r-cut"));
        EXPECT_EQ(content.drawer() != nullptr, c.drawer);
        EXPECT_EQ(content.maximumSize(), QSize(1440, 900));
    }
}

TEST_F(ShowItemDialogTest, TheGraphOpensWithItsToolbarAtTheTopRight) {
    ShowItemDialogArgs args;
    args.itemId = QStringLiteral("p-reducer");
    args.initCurNodeId = QStringLiteral("r-rough");
    ShowItemDialogContent content(args, QSize(1400, 900));
    content.show();
    ASSERT_TRUE(waitUntil([&] { return content.workPanel()->cardItemCount() > 0; }));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(content.drawer(), nullptr);
    const QRect toolbar = content.toolbar()->geometry();
    EXPECT_EQ(toolbar.top(), 10);
    EXPECT_EQ(toolbar.right() + 1, content.width() - 10);
    saveWorkbenchScreenshot(&content, QStringLiteral("workbench_item_dialog.png"));
}

TEST_F(ShowItemDialogTest, TheBoardsRequestOpensTheItemOnTheTasksNode) {
    RoutePageRegistry screens;
    ShowItemDialog::registerRoute(screens);
    ShowItemDialogRequest request;
    request.itemId = QStringLiteral("p-reducer");
    request.initCurNodeId = QStringLiteral("r-rough");
    RoutePageContext context;
    context.screen = QStringLiteral("ShowItemDialog");
    context.extra = QVariant::fromValue(request);
    std::unique_ptr<QWidget> page(screens.build(context, nullptr));
    auto* content = qobject_cast<ShowItemDialogContent*>(page.get());
    ASSERT_TRUE(content);
    content->show();
    ASSERT_TRUE(waitUntil([&] { return content->workPanel()->cardItemCount() > 0; }));
    ASSERT_TRUE(content->state().curItemVo());
    EXPECT_EQ(content->state().curItemVo()->id, QStringLiteral("p-reducer"));
    ASSERT_TRUE(content->state().curNodeVo());
    EXPECT_EQ(content->state().curNodeVo()->id, QStringLiteral("r-rough"));
    EXPECT_EQ(content->drawer(), nullptr);
    saveWorkbenchScreenshot(content, QStringLiteral("workbench_item_dialog_from_board.png"));
    // The map the allocation lists pass still reads.
    const ShowItemDialogArgs fromMap = ShowItemDialogArgs::fromVariant(
        QVariantMap{{QStringLiteral("itemId"), QStringLiteral("p-reducer")},
                    {QStringLiteral("initCurNodeId"), QStringLiteral("r-cut")},
                    {QStringLiteral("focusBatchId"), QStringLiteral("b9")}});
    EXPECT_EQ(fromMap.itemId, QStringLiteral("p-reducer"));
    EXPECT_EQ(fromMap.initCurNodeId, QStringLiteral("r-cut"));
    EXPECT_EQ(fromMap.focusBatchId, QStringLiteral("b9"));
}
