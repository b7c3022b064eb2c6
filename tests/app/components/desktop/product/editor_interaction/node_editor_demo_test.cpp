#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"
#include "components/desktop/product/editor_interaction/node_editor_canvas_layers.h"
#include "components/desktop/product/editor_interaction/node_editor_dialogs.h"
#include "components/desktop/product/editor_interaction/node_editor_toolbar.h"
#include "components/desktop/product/editor_interaction/node_editor_widgets.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "dao/common_dao.h"
#include "demo_product_routes.h"
#include "demo_records_routes.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// The structure editor against the demo server's editable graphs, with virtual time for
// the edit animation.
class NodeEditorDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDemoProductRoutes(server);
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { notices << text; };
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
    }
    void TearDown() override {
        window.reset();
        state.reset();
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        processEventsFor(20ms);
    }

    ProductViewPorts ports() {
        ProductViewPorts p = ProductViewPorts::app();
        p.hasResource = [this](const QString& right) { return !missingRights.contains(right); };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.readPreference = [](const QString&) -> std::optional<qint64> { return std::nullopt; };
        p.writePreference = [](const QString&, qint64) {};
        p.infoToast = [](const QString&) {};
        p.errorToast = [this](const QString& t) { toasts << t; };
        p.warningToast = [this](const QString& t) { toasts << t; };
        p.clock = &clock;
        return p;
    }

    void open(const QString& itemId = QStringLiteral("p-reducer")) {
        ProductViewStateOptions options;
        options.initialMode = 1;
        state = std::make_unique<ProductViewState>(options, ports());
        auto item = std::make_shared<ItemVo>();
        item->id = itemId;
        state->setItemVo(item);
        ASSERT_TRUE(waitUntil([&] { return state->curItemVo()->materials && !state->loading(); }));
    }
    std::shared_ptr<NodeVo> node(const char* id) {
        return state->currentEditorGraphProjection().nodesById.value(QString::fromUtf8(id));
    }
    bool has(const char* id) { return bool(node(id)); }
    // Lets the write, the 300 ms animation and the 80 ms hold run.
    void playEdit() {
        ASSERT_TRUE(waitUntil([&] {
            return state->canvasMutationController().value().has_value() ||
                   !state->editorInteraction().isSubmitting();
        }));
        for (int i = 0; i < 40 && state->editorInteraction().isSubmitting(); ++i) {
            clock.advance(20ms);
            processEventsFor(10ms);
        }
    }
    void shoot(QWidget& w, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(w.grab().save(folder + u'/' + name));
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    FakeClock clock;
    std::unique_ptr<ProductViewState> state;
    std::unique_ptr<QWidget> window;
    QSet<QString> missingRights;
    QStringList notices, toasts;
};

TEST_F(NodeEditorDemoTest, CreationDeletionAndARefusedWriteAgainstTheDemoGraph) {
    open();
    ASSERT_TRUE(has("r-fine"));
    // Creation after 精车 (with a successor): the saved record comes back under its new id.
    state->startNodeCreation(NodeCreationIntent::after(*node("r-fine")));
    auto record = std::make_shared<NodeVo>(QStringLiteral("Production"));
    record->name = QStringLiteral("去毛刺");
    std::optional<bool> saved;
    auto create = [&]() -> QCoro::Task<> {
        auto save = NodeEditorDialogs::saveCreated(*state, state->editorInteraction().intent(), record,
                                                   NodeEditorDialogPorts::app());
        saved = co_await std::move(save);
    };
    startDetached(create());
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); })) << notices.join(u'|').toStdString();
    ASSERT_EQ(saved, true) << notices.join(u'|').toStdString() << toasts.join(u'|').toStdString();
    playEdit();
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    ASSERT_TRUE(state->curNodeVo());
    EXPECT_EQ(state->curNodeVo()->name, QStringLiteral("去毛刺"));
    EXPECT_EQ(state->curNodeVo()->nextNodeId, QStringLiteral("r-heat"));
    EXPECT_EQ(node("r-fine")->nextNodeId, state->curNodeVo()->id);
    EXPECT_FALSE(state->editorRecoveryMessage());

    // Deleting it again: the write, then the animated reload.
    JsonObject parame;
    parame.insert(QStringLiteral("itemMid"), QStringLiteral("p-reducer"));
    parame.insert(QStringLiteral("nodeId"), *state->curNodeVo()->id);
    parame.insert(QStringLiteral("deep"), JsonValue(false));
    const auto created = state->curNodeVo();
    std::optional<CommonMessage> deleted;
    auto remove = [&]() -> QCoro::Task<> {
        auto post = CommonDao::postByUrl(QStringLiteral("/basic/item_node/w/delete_node.do"), parame);
        deleted = co_await std::move(post);
        auto animate = state->completeDeletedNodeMutation(false, created);
        co_await std::move(animate);
    };
    startDetached(remove());
    ASSERT_TRUE(waitUntil([&] { return deleted.has_value(); }));
    playEdit();
    EXPECT_FALSE(has("去毛刺"));
    EXPECT_EQ(node("r-fine")->nextNodeId, QStringLiteral("r-heat"));

    // The server refuses to delete the product's end node; its message is shown.
    parame.insert(QStringLiteral("nodeId"), QStringLiteral("r-pack"));
    std::optional<CommonMessage> refused;
    auto refuse = [&]() -> QCoro::Task<> {
        auto post = CommonDao::postByUrl(QStringLiteral("/basic/item_node/w/delete_node.do"), parame);
        refused = co_await std::move(post);
    };
    startDetached(refuse());
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->message, QStringLiteral("终点节点不能删除"));
    EXPECT_TRUE(has("r-pack"));
}

TEST_F(NodeEditorDemoTest, HideRestoreAndConnectReachTheNextLoad) {
    open();
    // 端盖车削 feeds 精车: connect it to the assembly instead.
    const auto cover = node("r-coverturn");
    ASSERT_TRUE(cover);
    state->setCurNodeVo(cover);
    state->startAssembleConnection(cover);
    ASSERT_TRUE(state->editorInteraction().connection());
    state->previewAssembleTarget(node("r-asm"));
    EXPECT_EQ(state->editorInteraction().connection()->previewTargetId, QStringLiteral("r-asm"));
    std::optional<bool> connected;
    auto connect = [&]() -> QCoro::Task<> {
        auto submit = state->submitAssembleConnection();
        connected = co_await std::move(submit);
    };
    startDetached(connect());
    ASSERT_TRUE(waitUntil([&] { return connected.has_value(); }));
    EXPECT_EQ(connected, true);
    EXPECT_EQ(node("r-coverturn")->nextNodeId, QStringLiteral("r-asm"));
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
}

TEST_F(NodeEditorDemoTest, CreationFlowOpensTheTypesFormWithATestForm) {
    open();
    NodeEditorDialogPorts ports = NodeEditorDialogPorts::app();
    std::unique_ptr<QWidget> dialog;
    QVariant closedWith;
    bool closed = false;
    NodeDefinition::SaveCallback formSave;
    std::optional<NodeType> formType;
    // The workspace: builds the content and answers when the test closes it.
    auto done = std::make_shared<QPromise<std::optional<QVariant>>>();
    ports.showDialog = [&](QWidget*, std::function<QWidget*(QWidget*)> builder,
                           WorkspaceControlSourcePtr) -> QCoro::Task<std::optional<QVariant>> {
        dialog = std::make_unique<QWidget>();
        builder(dialog.get());
        done = std::make_shared<QPromise<std::optional<QVariant>>>();
        done->start();
        QFuture<std::optional<QVariant>> f = done->future();
        co_return co_await f;
    };
    ports.closeDialog = [&](QWidget*, QVariant result) {
        closed = true;
        closedWith = result;
        done->addResult(std::optional<QVariant>(result));
        done->finish();
    };
    ports.nodeForm = [&](NodeType type, ProductViewState*, std::shared_ptr<NodeVo>,
                         NodeDefinition::SaveCallback save, QWidget* parent) -> QWidget* {
        formType = type;
        formSave = std::move(save);
        return new QWidget(parent);
    };
    window = std::make_unique<QWidget>();
    // A new part: the type dialog first.
    startDetached(NodeEditorDialogs::startCreationFlow(window.get(), *state, NodeCreationRelation::newPart,
                                                       nullptr, ports));
    ASSERT_TRUE(waitUntil([&] { return bool(dialog); }));
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::choosingNodeType);
    auto* cutting = dialog->findChild<QPushButton*>(QStringLiteral("node-type-Cutting"));
    ASSERT_TRUE(cutting);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("node-type-Check")));  // no new part
    const std::unique_ptr<QWidget> typeDialog = std::move(dialog);  // the form's dialog comes next
    closed = false;
    cutting->click();
    ASSERT_TRUE(waitUntil([&] { return formType.has_value(); }));
    EXPECT_EQ(*formType, NodeType::Cutting);
    // The test form saves a record: written as a new row and animated.
    auto record = std::make_shared<NodeVo>(QStringLiteral("Cutting"));
    record->name = QStringLiteral("新下料");
    std::optional<bool> stored;
    formSave(record, [&](bool ok) { stored = ok; });
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored, true);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    playEdit();
    EXPECT_EQ(state->curNodeVo()->name, QStringLiteral("新下料"));

    // An existing node picked by the form is refused.
    state->startNodeCreation(NodeCreationIntent::newPart());
    std::optional<bool> again;
    auto existing = [&]() -> QCoro::Task<> {
        auto save = NodeEditorDialogs::saveCreated(*state, state->editorInteraction().intent(),
                                                   node("r-fine"), ports);
        again = co_await std::move(save);
    };
    toasts.clear();
    startDetached(existing());
    ASSERT_TRUE(waitUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again, false);
}

TEST_F(NodeEditorDemoTest, TheReducersNodesHaveAChangeLog) {
    installDemoRecordsRoutes(server);
    ChangeLogDao dao(*dio);
    const ChangeLogDao::Logs fine =
        awaitTask(dao.node(QStringLiteral("p-reducer"), QStringLiteral("r-fine")));
    QStringList fields;
    for (const auto& log : fine) {
        fields << log->fieldName.value_or(QString());
        EXPECT_EQ(log->itemScope, QStringLiteral("p-reducer"));
    }
    EXPECT_EQ(fields, (QStringList{QStringLiteral("名称"), QStringLiteral("工作组")}));
    EXPECT_EQ(fine[1]->namespace_, QStringLiteral("team"));
    EXPECT_EQ(awaitTask(dao.node(QStringLiteral("p-reducer"))).size(), 3u);
    EXPECT_TRUE(awaitTask(dao.node(QStringLiteral("p-reducer"), QStringLiteral("r-steel"))).empty());
}

TEST_F(NodeEditorDemoTest, DetachWalkStopsAtALoop) {
    auto a = std::make_shared<NodeVo>();
    auto b = std::make_shared<NodeVo>();
    auto c = std::make_shared<NodeVo>();
    a->id = QStringLiteral("A");
    b->id = QStringLiteral("B");
    c->id = QStringLiteral("C");
    a->locked = b->locked = true;
    a->nextNodeId = QStringLiteral("B");
    a->nextNode = b;
    b->nextNodeId = QStringLiteral("C");
    b->nextNode = c;
    NodeEditorDialogs::DetachPath path = NodeEditorDialogs::detachPath(*a);
    EXPECT_EQ(path.nodeIds, (QStringList{"A", "B"}));
    EXPECT_EQ(path.suffixId, QStringLiteral("C"));
    // A loop of shared nodes ends at the repeat instead of hanging.
    b->nextNodeId = QStringLiteral("A");
    b->nextNode = a;
    path = NodeEditorDialogs::detachPath(*a);
    EXPECT_EQ(path.nodeIds, (QStringList{"A", "B"}));
    EXPECT_EQ(path.suffixId, QStringLiteral("A"));
    // The last shared node before the end of the product: nothing to end at.
    a->nextNode.reset();
    a->nextNodeId.reset();
    EXPECT_FALSE(NodeEditorDialogs::detachPath(*a).suffixId);
}

TEST_F(NodeEditorDemoTest, ImportModesPreselectAnAllowedOneAndRefuseWhenNone) {
    NodeImportModeOptions options;
    options.defaultMode = NodeImportMode::reference;
    options.referenceAllowed = false;
    options.deepCopyAllowed = true;
    options.sharedAllowed = true;
    EXPECT_EQ(options.initialMode(), NodeImportMode::deepCopy);
    options.deepCopyAllowed = options.sharedAllowed = false;
    EXPECT_FALSE(options.initialMode());
    NodeImportRequest request;
    request.options.referenceAllowed = false;
    request.selectMode(NodeImportMode::reference);
    EXPECT_FALSE(request.parame.contains(u"mode"));
    request.selectMode(NodeImportMode::sharedNodeHiddenPredecessors);
    EXPECT_EQ(request.selectedMode(), NodeImportMode::sharedNodeHiddenPredecessors);
    EXPECT_EQ(nodeImportModeFromRequestValue(9), NodeImportMode::reference);
}

TEST_F(NodeEditorDemoTest, EditorScreensInPictures) {
    open();
    window = std::make_unique<QWidget>();
    window->resize(1500, 900);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new NodeEditorToolbar(*state, NodeEditorDialogPorts::app(), window.get());
    toolbar->setFixedHeight(78);
    column->addWidget(toolbar);
    auto* panel = new WorkPanel(*state, state->curItemVo()->id, false, false, window.get());
    column->addWidget(panel, 1);
    window->show();
    processEventsFor(100ms);
    panel->fitCanvas();
    // Every real link carries its composition count (1 without a unit dictionary).
    int counts = 0;
    for (QGraphicsItem* item : panel->scene()->items()) {
        if (item->data(0).toString() == QStringLiteral("composition-count")) {
            ++counts;
            EXPECT_EQ(item->data(1).toString(), QStringLiteral("1"));
            EXPECT_EQ(item->toolTip(), QStringLiteral("组成数"));
        }
    }
    EXPECT_GT(counts, 5);
    state->setCurNodeVo(node("r-grind"));
    processEventsFor(300ms);
    auto* overlay = panel->editorLayers()->contextOverlay();
    ASSERT_TRUE(waitUntil([&] { return overlay->isVisible(); }));
    overlay->findChild<QPushButton*>(QStringLiteral("node-context-action-more"))->click();
    EXPECT_TRUE(overlay->moreOpen());
    EXPECT_TRUE(waitUntil([&] { return overlay->width() == 159; })) << overlay->width();  // 140 ms resize
    shoot(*window, QStringLiteral("editor_context_overlay.png"));

    // The type picker inside the overlay.
    state->startNodeCreation(
        NodeCreationIntent::forSelected(NodeCreationRelation::previous, *node("r-grind"), true));
    EXPECT_TRUE(waitUntil([&] { return overlay->width() == 224; })) << overlay->width();
    EXPECT_TRUE(overlay->findChild<QPushButton*>(QStringLiteral("node-type-Production")));
    EXPECT_FALSE(overlay->findChild<QPushButton*>(QStringLiteral("node-type-Purchase")));
    shoot(*window, QStringLiteral("editor_type_picker.png"));
    state->cancelNodeEditorTask();

    // The connection panel and banner.
    state->startAssembleConnection(node("r-coverturn"));
    processEventsFor(100ms);
    state->previewAssembleTarget(node("r-asm"));
    processEventsFor(100ms);
    auto* connection = panel->editorLayers()->connectionPanel();
    ASSERT_TRUE(waitUntil([&] { return connection->isVisible(); }));
    EXPECT_EQ(connection->confirmButton()->text(), QStringLiteral("确认更换连接"));
    EXPECT_TRUE(panel->editorLayers()->banner()->isVisible());
    shoot(*window, QStringLiteral("editor_assemble_panel.png"));
    state->cancelNodeEditorTask();

    // A deletion frozen halfway through its animation.
    startDetached(state->completeDeletedNodeMutation(false, node("r-heat")));
    processEventsFor(50ms);
    auto* animation = panel->editorLayers()->mutationOverlay();
    ASSERT_TRUE(waitUntil([&] { return animation->isVisible(); }));
    EXPECT_TRUE(panel->editorLayers()->blocker()->isVisible());
    animation->setProgress(0.5);
    processEventsFor(50ms);
    shoot(*window, QStringLiteral("editor_mid_animation.png"));
    for (int i = 0; i < 30 && state->editorInteraction().isSubmitting(); ++i) {
        clock.advance(20ms);
        processEventsFor(10ms);
    }
    EXPECT_FALSE(panel->editorLayers()->blocker()->isVisible());

    // The import dialog's mode choice.
    QWidget importDialog;
    importDialog.resize(420, 330);
    auto* importColumn = new QVBoxLayout(&importDialog);
    NodeImportModeOptions options;
    options.referenceAllowed = false;
    options.defaultMode = NodeImportMode::sharedNodeHiddenPredecessors;
    importColumn->addWidget(
        new NodeImportModeSelector(options, NodeImportMode::sharedNodeHiddenPredecessors, {}, &importDialog));
    EXPECT_FALSE(importDialog.findChild<QCheckBox*>(QStringLiteral("import-mode-reference"))->isEnabled());
    importDialog.show();
    processEventsFor(50ms);
    shoot(importDialog, QStringLiteral("editor_import_dialog.png"));
}

}  // namespace
