#include "components/desktop/product/view/product_button_panel.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/score/score_weight.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_view_content.h"
#include "components/desktop/product/view/product_view_layout_controls.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A production toolbar over a view state whose product P1 has the path A (purchase) → B → C.
class ProductButtonPanelTest : public ::testing::Test {
protected:
    ProductButtonPanelTest() {
        ProductViewPorts view;
        view.load = [](QString) -> QCoro::Task<std::optional<JsonObject>> {
            co_return JsonReader::parse(R"({"id":"P1","name":"泵","materials":[[)"
                                        R"({"id":"A","type":"Purchase","nextNodeId":"B"},)"
                                        R"({"id":"B","type":"Production","nextNodeId":"C"},)"
                                        R"({"id":"C","type":"Check"}]]})")
                .toObject();
        };
        view.loadList = [](QString) -> QCoro::Task<std::optional<JsonArray>> { co_return JsonArray(); };
        view.hasResource = [this](const QString& r) { return rights.contains(r); };
        view.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        view.infoToast = [](const QString&) {};
        view.errorToast = [](const QString&) {};
        state = std::make_unique<ProductViewState>(ProductViewStateOptions{}, view);
    }

    ProductButtonPanelPorts ports() {
        ProductButtonPanelPorts p;
        p.hasResource = [this](const QString& r) { return rights.contains(r); };
        p.nodeProcessTemplates = [this] { return templates; };
        p.confirmPost = [this](QString path, QString question,
                               JsonObject parame) -> QCoro::Task<std::optional<CommonMessage>> {
            asked << question;
            if (!confirm)
                co_return std::nullopt;
            posts << CommonDao::encodedUrl(path, parame);
            CommonMessage reply;
            reply.success = true;
            co_return reply;
        };
        p.openPrint = [this](QWidget*, QString url, QList<JsonObject>) { prints << url; };
        return p;
    }

    void openProduct() {
        auto item = std::make_shared<ItemVo>();
        item->id = QStringLiteral("P1");
        state->setItemVo(item);
        processEventsFor(std::chrono::milliseconds(5));
    }

    QSet<QString> rights{QStringLiteral("basic_node_r")};
    QList<JsonObject> templates;
    bool confirm = true;
    QStringList asked, posts, prints;
    std::unique_ptr<ProductViewState> state;
};

TEST_F(ProductButtonPanelTest, WritesNeedTheNodeWriteRightAndConfirmation) {
    ProductButtonPanel panel(*state, ports());
    auto* edit = panel.findChild<QPushButton*>(QStringLiteral("edit-mode"));
    auto* sync = panel.findChild<QPushButton*>(QStringLiteral("sync-config"));
    auto* summary = panel.findChild<QPushButton*>(QStringLiteral("summary-toggle"));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
    EXPECT_TRUE(panel.findChild<QToolButton*>(QStringLiteral("print-button"))->isHidden());
    openProduct();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(summary->text(), QStringLiteral("显示合计"));
    // Without the node write right nothing is offered or posted.
    EXPECT_FALSE(sync->isEnabled());
    awaitTask(panel.syncConfig());
    awaitTask(panel.cleanCache());
    EXPECT_TRUE(asked.isEmpty());

    rights.insert(QStringLiteral("basic_node_w"));
    state->setSidebarVisible(true);
    EXPECT_TRUE(sync->isEnabled());
    awaitTask(panel.syncConfig());
    awaitTask(panel.auditNodeStates());
    EXPECT_EQ(
        asked,
        (QStringList{
            QStringLiteral("是否立即同步当前产品节点配置！"),
            QStringLiteral(
                "是否确认需要重新审计节点状态？\r\n将重新审计当前所有节点的结存数、不良数、已转交数")}));
    EXPECT_EQ(posts,
              (QStringList{QStringLiteral("/biz/stock/w/async_node.do?itemId=P1"),
                           QStringLiteral(
                               "biz/stock/r/reset_stock_node_state.ajax?stockIds=A&stockIds=B&stockIds=C")}));
    confirm = false;
    awaitTask(panel.cleanCache());
    EXPECT_EQ(posts.size(), 2);

    EXPECT_TRUE(panel.findChild<QToolButton*>(QStringLiteral("show-sidebar"))->isHidden());
    state->setSidebarVisible(false);
    EXPECT_FALSE(panel.findChild<QToolButton*>(QStringLiteral("show-sidebar"))->isHidden());
}

TEST_F(ProductButtonPanelTest, ProcessSheetPrintAsksForATargetOnThePath) {
    templates << JsonObject();
    ProductButtonPanel panel(*state, ports());
    openProduct();
    auto* print = panel.findChild<QToolButton*>(QStringLiteral("print-button"));
    EXPECT_FALSE(print->isHidden());
    EXPECT_FALSE(print->isEnabled());
    // A batch with a target and no selection opens the preview at once.
    state->setFocusBatchId(QStringLiteral("b/1"), std::nullopt, QStringLiteral("A"), QStringLiteral("C"));
    EXPECT_TRUE(print->isEnabled());
    panel.print();
    EXPECT_EQ(prints,
              QStringList{QStringLiteral(
                  "biz/stock/r/print_by_batch.ajax?batchId=b%2F1&curItemId=P1&fromNodeId=A&targetNodeId=C")});
    // With a selected node the user picks a target among the non-purchase nodes downstream.
    const auto& nodes = state->currentEditorGraphProjection().nodesById;
    state->setCurNodeVo(nodes.value(QStringLiteral("A")));
    panel.print();
    EXPECT_TRUE(state->isWaitingSelect());
    EXPECT_FALSE(state->completeWaitingSelect(nodes.value(QStringLiteral("A"))));
    EXPECT_TRUE(state->completeWaitingSelect(nodes.value(QStringLiteral("C"))));
    EXPECT_EQ(prints.last(),
              QStringLiteral(
                  "biz/stock/r/print_by_batch.ajax?batchId=b%2F1&curItemId=P1&fromNodeId=A&targetNodeId=C"));
}

TEST_F(ProductButtonPanelTest, LayoutControlsAndFloatingToolbar) {
    openProduct();
    ProductViewLayoutControls controls(*state);
    auto* table = controls.findChild<QToolButton*>(QStringLiteral("style-table"));
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->isChecked());
    table->click();
    EXPECT_EQ(state->cardSizeStyle(), 2);
    EXPECT_TRUE(controls.findChild<QToolButton*>(QStringLiteral("style-table"))->isChecked());
    EXPECT_FALSE(controls.findChild<QToolButton*>(QStringLiteral("node-history")));
    controls.findChild<QToolButton*>(QStringLiteral("align-right"))->click();
    EXPECT_EQ(state->alignment(), 1);

    NodeViewToolbar toolbar(*state);
    state->setCardSizeStyle(9);
    QList<QAction*> entries = toolbar.modeButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    for (QAction* a : entries)
        EXPECT_FALSE(a->isChecked());
    entries[1]->trigger();
    EXPECT_EQ(state->cardSizeStyle(), 0);
    EXPECT_EQ(toolbar.summaryButton()->toolTip(), QStringLiteral("显示合计"));
    EXPECT_TRUE(toolbar.summaryButton()->isEnabled());

    state->setMode(1);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(controls.findChild<QToolButton*>(QStringLiteral("node-history")));
}

TEST_F(ProductButtonPanelTest, ContentTabsSidePanelAndKeys) {
    ProductViewContent content(*state);
    content.resize(1200, 800);
    openProduct();
    EXPECT_EQ(content.tabBar()->count(), 1);
    EXPECT_EQ(content.tabBar()->tabText(0), QStringLiteral("泵"));
    EXPECT_TRUE(content.currentPanel());
    QLineEdit field;
    EXPECT_TRUE(ProductViewContent::blocksClipboardShortcut(&field));
    EXPECT_FALSE(ProductViewContent::blocksClipboardShortcut(&content));
    EXPECT_FALSE(ProductViewContent::blocksClipboardShortcut(nullptr));
    EXPECT_FALSE(content.previewShield()->isVisibleTo(&content));
}

TEST_F(ProductButtonPanelTest, EditorKeysCopyAndCancelInStructureModeOnly) {
    rights.insert(QStringLiteral("basic_node_w"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* content = new ProductViewContent(*state, &window);
    layout->addWidget(field);
    layout->addWidget(content);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    openProduct();
    const auto node = [this](const char* id) {
        return state->currentEditorGraphProjection().nodesById.value(QString::fromLatin1(id));
    };
    ASSERT_TRUE(node("B"));

    // Production mode: the keys are not the editor's.
    state->setCurNodeVo(node("B"));
    QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_FALSE(state->pasteMode());
    EXPECT_TRUE(state->curNodeVo());

    state->setMode(1);
    ASSERT_TRUE(waitUntil([&] { return node("B") && !state->loading(); }));
    state->setCurNodeVo(node("B"));
    // A focused text field keeps Ctrl+C for itself.
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    content->copyNodeIntent();
    EXPECT_FALSE(state->pasteMode());
    content->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != field; }));
    QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(state->pasteMode());
    EXPECT_TRUE(state->isWatingPasteNode(QStringLiteral("A")));  // upstream of the copied node
    EXPECT_TRUE(state->isWatingPasteNode(QStringLiteral("B")));
    // The copied node is in this product already: pasting writes nothing.
    QTest::keyClick(content, Qt::Key_V, Qt::ControlModifier);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(posts.isEmpty());

    // Escape cancels the task under way first, then drops the selection.
    state->startNodeCreation(NodeCreationIntent::newPart());
    ASSERT_EQ(state->editorInteraction().phase(), NodeEditorPhase::choosingNodeType);
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    EXPECT_TRUE(state->curNodeVo());
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_FALSE(state->curNodeVo());
}

TEST(ScoreWeightTest, ButtonStoresConfirmedWeightsOnly) {
    auto holder = SearchDataHolder::create();
    int changes = 0;
    ScoreWeightButton button(holder, [&] { ++changes; });
    EXPECT_EQ(button.fills(), std::make_pair(1.0, 1.0));
    std::optional<ItemScoreWeightVo> answer;
    ItemScoreWeightVo shown;
    button.setOpenDialog([&](ScoreWeightButton*, ItemScoreWeightVo current,
                             std::function<void(std::optional<ItemScoreWeightVo>)> done) {
        shown = current;
        done(answer);
    });
    button.press();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(holder->searchParames().contains(QStringLiteral("scoreWeightDTO")));
    answer = ItemScoreWeightVo();
    answer->orderWeight = 0;
    button.press();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(button.fills(), std::make_pair(0.0, 1.0));
    const JsonValue stored = holder->searchParames().value(QStringLiteral("scoreWeightDTO"));
    EXPECT_EQ(stored[u"heatWeight"].toNumber().toDouble(), 1.0);
    button.press();
    EXPECT_EQ(shown.orderWeight, 0);
    EXPECT_EQ(changes, 2);
}

TEST(ScoreWeightTest, DialogEditsACopyAndChartScalesBars) {
    ItemScoreWeightVo start;
    ItemScoreWeightSettingDialog dialog(start);
    std::optional<ItemScoreWeightVo> confirmed;
    QObject::connect(&dialog, &ItemScoreWeightSettingDialog::confirmed,
                     [&](const ItemScoreWeightVo& w) { confirmed = w; });
    EXPECT_EQ(dialog.orderSlider()->value(), 10);
    dialog.processSlider()->setValue(3);
    EXPECT_DOUBLE_EQ(dialog.edited().processWeight, 0.3);
    EXPECT_EQ(start.processWeight, 1);
    auto* ok = dialog.findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively);
    ASSERT_TRUE(ok);
    Q_EMIT dialog.confirmed(dialog.edited());
    ASSERT_TRUE(confirmed);
    EXPECT_DOUBLE_EQ(confirmed->processWeight, 0.3);

    MiniBarChart chart(0.5, 0, 1);
    EXPECT_DOUBLE_EQ(chart.targetHeight(0), 10.5);
    EXPECT_DOUBLE_EQ(chart.targetHeight(1), 0);
}

}  // namespace

namespace {

// "设置安全库存": shown only with its right; a save refreshes the view only while the bar is
// shown and the tenant and product are still those of the opening.
TEST_F(ProductButtonPanelTest, SafetyStockSaveRefreshesOnlyTheSameTenantAndProduct) {
    int loads = 0;
    ProductViewPorts view;
    view.load = [&loads](QString) -> QCoro::Task<std::optional<JsonObject>> {
        ++loads;
        co_return JsonReader::parse(R"({"id":"P1","materials":[[{"id":"A","type":"Production"}]]})")
            .toObject();
    };
    view.loadList = [](QString) -> QCoro::Task<std::optional<JsonArray>> { co_return JsonArray(); };
    view.hasResource = [this](const QString& r) { return rights.contains(r); };
    view.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
    view.infoToast = [](const QString&) {};
    view.errorToast = [](const QString&) {};
    state = std::make_unique<ProductViewState>(ProductViewStateOptions{}, view);

    qint64 tenant = 7;
    std::function<void()> saved;
    QStringList opened;
    ProductButtonPanelPorts p = ports();
    p.currentTenant = [&tenant]() -> std::optional<qint64> { return tenant; };
    p.safetyStockPage = [&](std::shared_ptr<ItemVo> item, std::function<void()> onSaved, QWidget* parent) {
        opened << item->id.value_or(QString());
        saved = std::move(onSaved);
        return new QWidget(parent);
    };
    p.openDialog = [](QWidget* context, std::function<QWidget*(QWidget*)> content) {
        delete content(context);
    };
    {
        ProductButtonPanel hidden(*state, p);
        EXPECT_TRUE(hidden.findChild<QPushButton*>(QStringLiteral("safety-stock"))->isHidden());
    }
    rights.insert(QStringLiteral("qum_safety_stock_w"));
    ProductButtonPanel panel(*state, p);
    panel.show();
    auto* button = panel.findChild<QPushButton*>(QStringLiteral("safety-stock"));
    ASSERT_FALSE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());  // no product yet
    openProduct();
    ASSERT_TRUE(waitUntil([&] { return loads == 1 && !state->loading(); }));
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_EQ(opened, QStringList{QStringLiteral("P1")});

    struct Case {
        const char* name;
        qint64 tenantAtSave;
        bool refreshes;
    };
    for (const Case& c : {Case{"other tenant", 8, false}, Case{"same tenant", 7, true}}) {
        SCOPED_TRACE(c.name);
        const int before = loads;
        tenant = c.tenantAtSave;
        saved();
        processEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(loads - before, c.refreshes ? 1 : 0);
    }
    // Another product current: the result belongs to P1 and is not applied.
    tenant = 7;
    auto other = std::make_shared<ItemVo>();
    other->id = QStringLiteral("P2");
    state->setItemVo(other);
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
    const int before = loads;
    saved();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(loads, before);
    // The bar gone: nothing happens.
    state->setItemVo(state->itemList().back());
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }));
    const int beforeHidden = loads;
    panel.hide();
    saved();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(loads, beforeHidden);
}

}  // namespace
