#include "components/desktop/common/form_table.h"
#include "components/desktop/product/node/node_form/production_node_form.h"
#include "components/desktop/product/node/node_form/purchase_node_form.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"

#include "app/components/desktop/product/node/node_form/node_form_test_support.h"
#include "demo_node_form_routes.h"

#include <QToolButton>

namespace {

// The forms against the demo server's node process and purchase node routes.
class NodeFormDemoRoutesTest : public NodeFormTest {
protected:
    void SetUp() override {
        NodeFormTest::SetUp();
        installDemoNodeFormRoutes(server);
    }
};

TEST_F(NodeFormDemoRoutesTest, TheDemoTemplateComesWithTheStoredNodesOverrides) {
    auto node = std::make_shared<NodeVo>(QStringLiteral("Production"));
    node->id = QStringLiteral("demo-node-stamping");
    node->name = QStringLiteral("冲压件");
    node->managedAreaId = QStringLiteral("W1");
    node->processTemplateId = QStringLiteral("T1xPt01");
    auto* form = new ProductionNodeForm(args(node));
    show(form);
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    ASSERT_TRUE(form->steps());
    const auto& steps = *form->steps();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0]->groupNo, 1);
    EXPECT_EQ(steps[2]->groupNo, 2);
    EXPECT_FALSE(steps[3]->groupNo);
    ASSERT_TRUE(steps[0]->nodeProcess);
    EXPECT_EQ(steps[0]->nodeProcess->batchUnitId, QStringLiteral("T1xUn03"));
    EXPECT_FALSE(steps[1]->nodeProcess);
    // A new node reads the template without overrides.
    auto* fresh = new ProductionNodeForm(args());
    show(fresh);
    fresh->chooseTemplate(QStringLiteral("T1xPt01"));
    ASSERT_TRUE(waitUntil([&] { return !fresh->loading() && fresh->steps(); }));
    EXPECT_EQ(fresh->steps()->size(), 4u);
    EXPECT_FALSE(fresh->steps()->front()->nodeProcess);
}

TEST_F(NodeFormDemoRoutesTest, OnlyFreePurchaseNodesCanBeDeleted) {
    auto* form = new PurchaseNodeForm(args(), {});
    show(form);
    form->setMode(1);
    ASSERT_TRUE(waitUntil([&] { return form->picker() && !form->picker()->loading(); }));
    SelectPurchaseNode* picker = form->picker();
    ASSERT_EQ(picker->nodes().size(), 4u);
    EXPECT_EQ(picker->findChildren<QToolButton*>(QStringLiteral("purchaseNodeDelete")).size(), 2);
    // A node still in use is refused by the server.
    QSignalSpy done(picker, &SelectPurchaseNode::deleteFinished);
    awaitTask(picker->deleteFreeNode(picker->nodes()[0]));
    EXPECT_TRUE(shownToasts().contains(QStringLiteral("该采购节点仍被产品节点图引用，不能删除")));
    EXPECT_EQ(picker->nodes().size(), 4u);
    awaitTask(picker->deleteFreeNode(picker->nodes()[1]));
    EXPECT_EQ(picker->nodes().size(), 3u);
}

}  // namespace
