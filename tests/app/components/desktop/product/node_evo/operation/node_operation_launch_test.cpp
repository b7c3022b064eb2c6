#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/node_evo/button/card_button_launch.h"
#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/node_evo/operation/node_operation_preview.h"
#include "components/desktop/product/state/product_view_state.h"
#include "fake_clock.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace {

// A product view over one graph A → B → C; every reload answers with B's good stock raised
// to `reloadedStock`.
class NodeOperationLaunchTest : public ::testing::Test {
protected:
    NodeOperationLaunchTest() {
        ProductViewPorts p;
        p.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            ++loads;
            Q_UNUSED(path);
            const QString text =
                QStringLiteral(
                    R"({"id":"P","realRootId":"C","materials":[[)"
                    R"({"id":"A","type":"Purchase","unitId":"kg","nextNodeId":"B","nextUnreal":"N","stockAmount":"10"},)"
                    R"({"id":"B","type":"Production","unitId":"pcs","nextNodeId":"C","nextUnreal":"N","stockAmount":"%1",)"
                    R"("taskList":[{"id":"T1","nodeId":"B","realAmount":"4","finishAmount":"0"}]},)"
                    R"({"id":"C","type":"Assemble","unitId":"pcs"}]]})")
                    .arg(reloadedStock);
            co_return std::optional<JsonObject>(JsonReader::parse(text.toUtf8()).toObject());
        };
        p.hasResource = [](const QString&) { return true; };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.infoToast = [](const QString&) {};
        p.errorToast = [](const QString&) {};
        ProductViewStateOptions options;
        options.initItemId = QStringLiteral("P");
        view = std::make_unique<ProductViewState>(options, p);
        preview = &NodeOperationPreview::install(*view, clock);
        settle();
        figure =
            preview->coordinator().registerKey({QStringLiteral("B"), NodeQuantityField::stockAmount, {}});
        loads = 0;
    }

    void settle() { processEventsFor(std::chrono::milliseconds(5)); }
    Decimal shownStock(const char* id) const {
        auto stock = view->currentGraphStock(QString::fromLatin1(id));
        return stock ? stock->stockAmount : Decimal(-1);
    }

    // Opens with a form that reports the given receipts and answers `answer`.
    std::shared_ptr<bool> launch(std::vector<NodeOperationReceipt> receipts, std::optional<bool> answer,
                                 std::function<void()> afterSuccess = {}) {
        auto done = std::make_shared<bool>(false);
        auto opened = std::make_shared<int>(0);
        openedCounts.push_back(opened);
        auto opener = [receipts, answer,
                       opened](NodeOperationReceiptCallback capture) -> QCoro::Task<std::optional<bool>> {
            ++*opened;
            for (const auto& receipt : receipts)
                capture(receipt);
            co_return answer;
        };
        auto run = [](NodeOperationLauncher launcher, decltype(opener) open, std::function<void()> after,
                      std::shared_ptr<bool> flag) -> QCoro::Task<> {
            auto task = launcher.openDesktop(std::move(open), std::move(after));
            co_await std::move(task);
            *flag = true;
        };
        startDetached(run(NodeOperationLauncher(*view), std::move(opener), std::move(afterSuccess), done));
        return done;
    }

    static NodeOperationReceipt report(int good) {
        return NodeOperationReceipt(QStringLiteral("B"), NodeOperationType::productionFeedback,
                                    {.amount = Decimal(good), .qualifiedAmount = Decimal(good)});
    }

    FakeClock clock;
    std::unique_ptr<ProductViewState> view;
    NodeOperationPreview* preview = nullptr;
    std::unique_ptr<NodeQuantityRegistration> figure;
    QString reloadedStock = QStringLiteral("2");
    int loads = 0;
    std::vector<std::shared_ptr<int>> openedCounts;
};

TEST_F(NodeOperationLaunchTest, ReceiptPlaysBeforeTheReloadIsApplied) {
    ASSERT_EQ(shownStock("B"), Decimal(2));
    reloadedStock = QStringLiteral("5");
    int afterRuns = 0;
    // Two reports: the last one counts.
    auto done = launch({report(1), report(3)}, true, [&] { ++afterRuns; });
    settle();
    EXPECT_TRUE(view->operationPreviewing());
    ASSERT_TRUE(figure->motion()->value());
    EXPECT_EQ(figure->motion()->value()->from, Decimal(2));
    EXPECT_EQ(figure->motion()->value()->to, Decimal(5));
    EXPECT_EQ(loads, 1);
    // The reload has arrived but waits for the motion.
    EXPECT_EQ(shownStock("B"), Decimal(2));
    // Nothing opens while the result plays; the press is lost.
    auto second = launch({report(1)}, true);
    settle();
    EXPECT_EQ(*openedCounts.back(), 0);
    EXPECT_TRUE(*second);

    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(*done);
    EXPECT_EQ(shownStock("B"), Decimal(5));
    EXPECT_FALSE(view->operationPreviewing());
    EXPECT_FALSE(figure->motion()->value());  // cleared after the reload
    EXPECT_EQ(afterRuns, 1);
}

TEST_F(NodeOperationLaunchTest, AnswersWithoutAReceiptOrWithoutSuccess) {
    struct Case {
        const char* name;
        std::vector<NodeOperationReceipt> receipts;
        std::optional<bool> answer;
        int loads;
        bool afterSuccess;
    };
    const Case cases[] = {
        {"closed without an answer", {report(3)}, std::nullopt, 0, false},
        {"refused", {report(3)}, false, 0, false},
        {"saved without a receipt", {}, true, 1, true},
        // A count without its counted amount cannot be previewed: reload all the same.
        {"unresolvable receipt",
         {NodeOperationReceipt(QStringLiteral("B"), NodeOperationType::inventoryCount)},
         true,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loads = 0;
        const int sequence = preview->coordinator().sequence();
        bool after = false;
        auto done = launch(c.receipts, c.answer, [&] { after = true; });
        settle();
        EXPECT_TRUE(*done);
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(after, c.afterSuccess);
        EXPECT_EQ(preview->coordinator().sequence(), sequence);
        EXPECT_FALSE(view->operationPreviewing());
    }
}

TEST_F(NodeOperationLaunchTest, TaskStructurePreviewHoldsTheReloadLonger) {
    auto done = launch(
        {NodeOperationReceipt(QStringLiteral("B"), NodeOperationType::productionFeedback,
                              {.amount = Decimal(4),
                               .qualifiedAmount = Decimal(4),
                               .task = NodeTaskOperation::reported(QStringLiteral("T1"), Decimal(4))})},
        true);
    settle();
    ASSERT_TRUE(preview->taskStructureImpact());
    EXPECT_EQ(preview->taskStructureImpact()->action, NodeTaskStructureAction::remove);
    clock.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_FALSE(*done);
    clock.advance(std::chrono::milliseconds(180));
    settle();
    EXPECT_TRUE(*done);
    EXPECT_FALSE(preview->taskStructureImpact());
}

TEST_F(NodeOperationLaunchTest, TargetSelectionChecksUnitsAndRollbackTargets) {
    QWidget card;
    NodeOperationOpeners openers;
    std::vector<QString> openedFor;
    auto opener = [&](NodeOperationLaunchInputs in,
                      NodeOperationReceiptCallback) -> QCoro::Task<std::optional<bool>> {
        openedFor.push_back(in.target ? in.target->id.value_or(QString()) : QString());
        co_return false;
    };
    openers.set(NodeCardButtonId::stockTransfer, opener);
    openers.set(NodeCardButtonId::badReturn, opener);
    QStringList toasts;
    CardButtonLaunchPorts ports;
    ports.sameUnitType = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return a == b;
    };
    ports.errorToast = [&](const QString& text) { toasts << text; };
    auto stockOf = [&](const char* id) {
        return std::dynamic_pointer_cast<StockVo>(
            view->currentEditorGraphProjection().nodesById.value(QString::fromLatin1(id)));
    };
    auto press = [&](const char* node, NodeCardButtonId id) {
        const CardButtonLauncher launcher(*view, stockOf(node), &card, openers, ports);
        CardButtonHandlers handlers = launcher.factory()(id);
        ASSERT_TRUE(handlers.desktop);
        handlers.desktop();
        settle();
    };

    // Transfer from B: A counts in another unit type.
    press("B", NodeCardButtonId::stockTransfer);
    EXPECT_TRUE(view->isWaitingSelect());
    EXPECT_EQ(view->waitingStockVo(), stockOf("B"));
    press("A", NodeCardButtonId::selectTarget);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("节点的单位类型不同，无法进行调拨转移")});
    EXPECT_FALSE(view->isWaitingSelect());
    EXPECT_TRUE(openedFor.empty());
    press("B", NodeCardButtonId::stockTransfer);
    press("C", NodeCardButtonId::selectTarget);
    EXPECT_EQ(openedFor, std::vector<QString>{QStringLiteral("C")});
    EXPECT_FALSE(view->isWaitingSelect());

    // Rollback from B offers B and A, never C downstream.
    openedFor.clear();
    press("B", NodeCardButtonId::badReturn);
    press("C", NodeCardButtonId::selectTarget);
    EXPECT_FALSE(view->isWaitingSelect());
    EXPECT_TRUE(openedFor.empty());
    press("B", NodeCardButtonId::badReturn);
    press("A", NodeCardButtonId::selectTarget);
    EXPECT_EQ(openedFor, std::vector<QString>{QStringLiteral("A")});

    // The source card cancels; a card whose view is previewing starts nothing.
    press("B", NodeCardButtonId::badReturn);
    press("B", NodeCardButtonId::cancelSelect);
    EXPECT_FALSE(view->isWaitingSelect());
    // No opener registered: the button has no handler and shows disabled.
    const CardButtonLauncher bare(*view, stockOf("B"), &card, openers, ports);
    EXPECT_FALSE(bare.factory()(NodeCardButtonId::inventory).desktop);
}

TEST(PhysicalBatchRouteTest, WalksChildrenBreadthFirst) {
    auto node = [](const char* id) {
        auto n = std::make_shared<NodeVo>();
        n->id = QString::fromLatin1(id);
        return n;
    };
    auto c = node("C"), b1 = node("B1"), b2 = node("B2"), a = node("A"), blank = node("");
    b1->children = std::vector<std::shared_ptr<NodeVo>>{a};
    b2->children = std::vector<std::shared_ptr<NodeVo>>{a, blank};
    c->children = std::vector<std::shared_ptr<NodeVo>>{b1, b2};
    const NodeEvoOperationImpactStrategy::Nodes nodes{{QStringLiteral("C"), c}};
    EXPECT_EQ(
        collectPhysicalBatchRouteNodeIds(QStringLiteral("C"), nodes),
        (QStringList{QStringLiteral("C"), QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("A")}));
    EXPECT_EQ(collectPhysicalBatchRouteNodeIds(QStringLiteral("X"), nodes), QStringList{QStringLiteral("X")});
}

}  // namespace
