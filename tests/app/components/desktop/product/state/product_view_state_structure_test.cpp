#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "fake_clock.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A structure-mode view over graphs the test edits like the server would; writes are
// recorded and answered by the test, a gate holds a write back.
class ProductViewStructureTest : public ::testing::Test {
protected:
    ProductViewStructureTest() {
        // P1: A(purchase) → B → C(assembly) and D → C; P2: X alone.
        graphs.insert(QStringLiteral("P1"),
                      QStringLiteral(R"([[{"id":"A","type":"Purchase","nextNodeId":"B"},)"
                                     R"({"id":"B","type":"Production","nextNodeId":"C","position":1},)"
                                     R"({"id":"C","type":"Assemble","assemble":true,"position":3}],)"
                                     R"([{"id":"D","type":"Production","nextNodeId":"C","position":2},)"
                                     R"({"id":"C","type":"Assemble","assemble":true,"position":3}]])"));
        graphs.insert(QStringLiteral("P2"), QStringLiteral(R"([[{"id":"X","type":"Production"}]])"));
    }

    ProductViewPorts ports() {
        ProductViewPorts p;
        p.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            loads << path;
            if (loadFails)
                throw std::runtime_error("connection refused");
            const QString itemId = path.section(QStringLiteral("itemId="), 1);
            const QString text = QStringLiteral(R"({"id":"%1","itemMid":"M-%1","materials":%2})")
                                     .arg(itemId, graphs.value(itemId, QStringLiteral("[]")));
            co_return JsonReader::parse(text.toUtf8()).toObject();
        };
        p.loadList = [](QString) -> QCoro::Task<std::optional<JsonArray>> { co_return JsonArray(); };
        p.hasResource = [this](const QString& right) { return rights.contains(right); };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.infoToast = [this](const QString& t) { toasts << t; };
        p.errorToast = [this](const QString& t) { toasts << t; };
        p.warningToast = [this](const QString& t) { toasts << QStringLiteral("warning:") + t; };
        p.doSave = [this](QString path, JsonValue body) -> QCoro::Task<CommonMessage> {
            writes << path + u' ' + JsonWriter::write(body);
            co_return co_await answer();
        };
        p.postByUrl = [this](QString path, JsonObject parame) -> QCoro::Task<CommonMessage> {
            writes << CommonDao::encodedUrl(path, parame);
            co_return co_await answer();
        };
        p.clock = &clock;
        return p;
    }

    QCoro::Task<CommonMessage> answer() {
        if (gate) {
            QFuture<void> wait = gate->future();
            co_await wait;
        }
        if (writeFails)
            throw std::runtime_error("connection refused");
        if (onWrite)
            onWrite();
        co_return reply;
    }

    std::unique_ptr<ProductViewState> open(const QString& itemId = QStringLiteral("P1")) {
        ProductViewStateOptions options;
        options.initialMode = 1;
        auto state = std::make_unique<ProductViewState>(options, ports());
        auto item = std::make_shared<ItemVo>();
        item->id = itemId;
        state->setItemVo(item);
        settle();
        EXPECT_TRUE(state->curItemVo()->materials);
        return state;
    }

    void settle() { processEventsFor(5ms); }
    void step(std::chrono::milliseconds ms) {
        clock.advance(ms);
        settle();
    }
    void releaseGate() {
        auto g = std::move(gate);
        g->start();
        g->finish();
        settle();
    }
    static CommonMessage ok(JsonValue result = {}) {
        CommonMessage m(true, QString());
        m.result = std::move(result);
        return m;
    }
    static std::shared_ptr<NodeVo> newNode(const char* id) {
        auto n = std::make_shared<NodeVo>(QStringLiteral("Production"));
        if (id)
            n->id = QString::fromUtf8(id);
        n->name = QStringLiteral("新节点");
        return n;
    }
    static bool has(ProductViewState& state, const char* id) {
        return state.currentEditorGraphProjection().nodesById.contains(QString::fromUtf8(id));
    }

    FakeClock clock;
    QHash<QString, QString> graphs;
    QSet<QString> rights{QStringLiteral("basic_node_r"), QStringLiteral("basic_node_w")};
    QStringList loads, writes, toasts;
    CommonMessage reply = ok();
    std::function<void()> onWrite;
    std::shared_ptr<QPromise<void>> gate;
    bool writeFails = false;
    bool loadFails = false;
};

TEST_F(ProductViewStructureTest, CreationAnimatesThenAppliesTheReloadThenCompletes) {
    auto state = open();
    const auto b = state->currentEditorGraphProjection().nodesById.value(QStringLiteral("B"));
    state->startNodeCreation(NodeCreationIntent::after(*b));
    ASSERT_EQ(state->editorInteraction().phase(), NodeEditorPhase::choosingNodeType);
    const auto intent = state->editorInteraction().intent();

    // The server gains N between B and C and answers with its id.
    reply = ok(JsonValue(QStringLiteral("N")));
    onWrite = [this] {
        graphs[QStringLiteral("P1")].replace(
            QStringLiteral(R"("nextNodeId":"C","position":1},)"),
            QStringLiteral(R"("nextNodeId":"N","position":1},)"
                           R"({"id":"N","type":"Production","nextNodeId":"C"},)"));
    };
    gate = std::make_shared<QPromise<void>>();
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        auto add = state->addNextNode(newNode(nullptr), QStringLiteral("B"));
        result = co_await std::move(add);
    };
    startDetached(run());
    settle();
    EXPECT_TRUE(state->editorInteraction().isSubmitting());
    EXPECT_EQ(state->nodeMutationEpoch(), 2);  // the first product switch counted one
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0], QStringLiteral(R"(basic/item_node/w/add_node.do {"nodeVo":)") +
                             JsonWriter::write(newNode(nullptr)->toJson()) +
                             QStringLiteral(R"(,"itemMid":"M-P1","curNodeId":"B","nextNodeId":"C",)"
                                            R"("addToNext":true,"addToSingle":false,"position":0})"));
    releaseGate();
    ASSERT_EQ(result, true);

    // Published at once: C slides right, the new card enters after B.
    const auto& shown = state->canvasMutationController().value();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->visuals.size(), 2u);
    EXPECT_EQ(shown->visuals[0].node->id, QStringLiteral("C"));
    EXPECT_EQ(shown->visuals[1].role, NodeCanvasMutationVisualRole::entering);
    EXPECT_EQ(loads.size(), 2);  // the reload already asked for
    EXPECT_FALSE(has(*state, "N"));

    step(299ms);
    EXPECT_FALSE(has(*state, "N"));  // not before the animation has played
    step(1ms);
    EXPECT_TRUE(has(*state, "N"));
    EXPECT_TRUE(state->editorInteraction().isSubmitting());
    EXPECT_TRUE(state->canvasMutationController().value());
    step(79ms);
    EXPECT_TRUE(state->canvasMutationController().value());
    step(1ms);
    EXPECT_FALSE(state->canvasMutationController().value());
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    ASSERT_TRUE(state->curNodeVo());
    EXPECT_EQ(state->curNodeVo()->id, QStringLiteral("N"));
    EXPECT_FALSE(state->editorRecoveryMessage());
    (void)intent;
}

TEST_F(ProductViewStructureTest, ProductSwitchDuringACreationOnlyDropsTheLeftProductsCache) {
    auto state = open();
    state->startNodeCreation(NodeCreationIntent::newPart());
    gate = std::make_shared<QPromise<void>>();
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        auto add = state->addNextRowNode(newNode("N"));
        result = co_await std::move(add);
    };
    startDetached(run());
    settle();
    const auto p1 = state->curItemVo();
    auto p2 = std::make_shared<ItemVo>();
    p2->id = QStringLiteral("P2");
    state->setItemVo(p2);
    settle();
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);  // retired by the switch
    state->startNodeCreation(NodeCreationIntent::newPart());
    const auto p2Intent = state->editorInteraction().intent();
    ASSERT_TRUE(p1->materials);
    releaseGate();
    EXPECT_EQ(result, true);
    EXPECT_FALSE(p1->materials);  // reloads when shown again
    EXPECT_EQ(state->editorInteraction().intent(), p2Intent);
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::choosingNodeType);
    EXPECT_FALSE(state->canvasMutationController().value());
}

TEST_F(ProductViewStructureTest, EveryFailedWriteReturnsTheEditorToIdle) {
    struct Case {
        const char* name;
        bool transportFails;
        bool success;
    };
    for (const Case& c : {Case{"refused", false, false}, Case{"transport failure", true, false}}) {
        SCOPED_TRACE(c.name);
        auto state = open();
        writeFails = c.transportFails;
        reply = CommonMessage(c.success, QStringLiteral("拒绝"));
        state->startNodeCreation(NodeCreationIntent::newPart());
        std::optional<bool> result;
        auto run = [&]() -> QCoro::Task<> {
            auto add = state->addNextRowNode(newNode("N"));
            result = co_await std::move(add);
        };
        startDetached(run());
        settle();
        EXPECT_EQ(result, false);
        EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
        EXPECT_FALSE(state->canvasMutationController().value());

        // The order toggle too.
        writes.clear();
        auto toggle = state->toggleNodeOrder(1, QStringLiteral("B"));
        startDetached(std::move(toggle));
        settle();
        EXPECT_EQ(writes.size(), 1);
        EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
        writes.clear();
    }
}

TEST_F(ProductViewStructureTest, ACreatedNodeMissingAfterTheReloadOffersRecovery) {
    auto state = open();
    state->startNodeCreation(NodeCreationIntent::newPart());
    reply = ok(JsonValue(JsonReader::parse(R"({"id":"GONE"})")));
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        auto add = state->addNextRowNode(newNode(nullptr));
        result = co_await std::move(add);
    };
    startDetached(run());
    settle();
    ASSERT_EQ(result, true);
    step(300ms);
    step(80ms);
    EXPECT_EQ(state->editorRecoveryMessage(), QStringLiteral("操作已保存，节点图刷新失败"));
    EXPECT_EQ(state->editorRecoveryNodeId(), QStringLiteral("GONE"));
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    // Retrying while the node is still missing keeps the message; once it is there, locates it.
    startDetached(state->retryEditorRefresh());
    settle();
    EXPECT_TRUE(state->editorRecoveryMessage());
    graphs[QStringLiteral("P2")] = QString();
    graphs[QStringLiteral("P1")].replace(QStringLiteral(R"([{"id":"D")"),
                                         QStringLiteral(R"([{"id":"GONE","type":"Cutting"}],[{"id":"D")"));
    const int locates = state->locateRequestCount();
    startDetached(state->retryEditorRefresh());
    settle();
    EXPECT_FALSE(state->editorRecoveryMessage());
    EXPECT_EQ(state->locateRequestCount(), locates + 1);
    EXPECT_EQ(state->locateNodeId(), QStringLiteral("GONE"));
}

TEST_F(ProductViewStructureTest, WritesChecksAndMessages) {
    auto state = open();
    // No node chosen, a purchase successor, no id.
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>()> write;
        const char* toast;
    };
    const Case cases[] = {
        {"add after without a node", [&] { return state->addNextNode(newNode("N"), std::nullopt); },
         "请选择节点后添加"},
        {"before a purchase node", [&] { return state->addPreNode(newNode("N"), QStringLiteral("A")); },
         "采购节点不能继续添加前置节点"},
        {"update without id", [&] { return state->updateNode(newNode(nullptr)); }, "未选择正确的节点"},
        {"replace without ids", [&] { return state->replacePurchaseNode(newNode(nullptr), newNode("Z")); },
         "未选择正确的采购节点"},
        {"replace a purchase without successor",
         [&] { return state->replacePurchaseNode(newNode("Q"), newNode("Z")); }, "未找到采购节点的后续节点"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        std::optional<bool> result;
        auto run = [&]() -> QCoro::Task<> {
            auto w = c.write();
            result = co_await std::move(w);
        };
        startDetached(run());
        settle();
        EXPECT_EQ(result, false);
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(c.toast)});
    }
    EXPECT_TRUE(writes.isEmpty());

    // The same purchase node twice: true at once, nothing sent.
    std::optional<bool> same;
    auto twice = [&]() -> QCoro::Task<> {
        auto w = state->replacePurchaseNode(newNode("A"), newNode("A"));
        same = co_await std::move(w);
    };
    startDetached(twice());
    settle();
    EXPECT_EQ(same, true);
    EXPECT_TRUE(writes.isEmpty());

    // A replacement the server wants reviewed warns with the default text.
    auto origin = state->currentEditorGraphProjection().nodesById.value(QStringLiteral("A"));
    auto replacement = newNode("Z");
    replacement->number = Decimal::parse(u"2.5");
    reply = ok(JsonValue(JsonReader::parse(R"({"needRelationReview":true})")));
    std::optional<bool> replaced;
    auto replace = [&]() -> QCoro::Task<> {
        auto w = state->replacePurchaseNode(origin, replacement);
        replaced = co_await std::move(w);
    };
    toasts.clear();
    const int loadsBefore = int(loads.size());
    startDetached(replace());
    settle();
    EXPECT_EQ(replaced, true);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("warning:采购节点已替换，请核对组成数和连接单位")});
    EXPECT_EQ(
        writes.last(),
        QStringLiteral(
            R"(basic/item_node/w/replace_pre_purchase_node.ajax {"itemMid":"M-P1","originNodeId":"A",)"
            R"("replacementNodeId":"Z","nextNodeId":"B","number":2.5,"baseNum":1,"connectUnitId":null})"));
    EXPECT_EQ(int(loads.size()), loadsBefore + 1);

    // Without the node write right nothing is written and no task starts.
    rights.remove(QStringLiteral("basic_node_w"));
    writes.clear();
    state->startNodeCreation(NodeCreationIntent::newPart());
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    startDetached(state->toggleNodeOrder(1, QStringLiteral("B")));
    settle();
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(ProductViewStructureTest, OrderToggleEncodesItsQueryAndSkipsNodesWithoutNext) {
    graphs[QStringLiteral("P1")].replace(QStringLiteral(R"("id":"D")"), QStringLiteral(R"("id":"D&x=1")"));
    auto state = open();
    startDetached(state->toggleNodeOrder(1, QStringLiteral("C")));  // no next node
    settle();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);

    startDetached(state->toggleNodeOrder(-1, QStringLiteral("D&x=1")));
    settle();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0],
              QStringLiteral("basic/item_node/w/toggle_order.do?nodeId=D%26x%3D1&nextNodeId=C&position=-1"));
    EXPECT_TRUE(state->editorInteraction().isSubmitting());
    ASSERT_TRUE(state->canvasMutationController().value());
    EXPECT_FALSE(state->canvasMutationController().value()->visuals.empty());
    // Shortcuts and the canvas are refused while submitting.
    state->cancelNodeEditorTask();
    EXPECT_TRUE(state->editorInteraction().isSubmitting());
    step(300ms);
    step(80ms);
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    EXPECT_FALSE(state->canvasMutationController().value());
}

TEST_F(ProductViewStructureTest, AssembleConnectionPreviewSubmitAndIdle) {
    auto state = open();
    const auto& nodes = state->currentEditorGraphProjection().nodesById;
    const auto d = nodes.value(QStringLiteral("D"));
    state->startAssembleConnection(d);
    ASSERT_EQ(state->editorInteraction().phase(), NodeEditorPhase::previewingAssemble);
    EXPECT_EQ(state->editorInteraction().connection()->currentTargetId, QStringLiteral("C"));
    EXPECT_EQ(state->curNodeVo(), d);
    // A non-assembly target is ignored.
    state->previewAssembleTarget(nodes.value(QStringLiteral("B")));
    EXPECT_EQ(state->editorInteraction().connection()->previewTargetId, QStringLiteral("C"));

    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<> {
        auto w = state->submitAssembleConnection();
        result = co_await std::move(w);
    };
    startDetached(run());
    settle();
    EXPECT_EQ(result, true);
    ASSERT_EQ(writes.size(), 1);
    // Confirming the existing link removes it; the anchor is the chain's last node.
    EXPECT_EQ(writes[0].toStdString(),
              "basic/item_node/w/connect_assemble.do?itemMid=M-P1&curNodeId=D&originNodeId=C"
              "&nextNodeId=null&position=3&topOrButtom=false&number=1&baseNum=1");
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);
    EXPECT_EQ(state->curNodeVo()->id, QStringLiteral("D"));
}

TEST_F(ProductViewStructureTest, DeletionAnimatesAndHiddenPredecessorsRules) {
    auto state = open();
    const auto b = state->currentEditorGraphProjection().nodesById.value(QStringLiteral("B"));
    startDetached(state->completeDeletedNodeMutation(false, b));
    settle();
    ASSERT_TRUE(state->canvasMutationController().value());
    EXPECT_EQ(state->canvasMutationController().value()->visuals.front().role,
              NodeCanvasMutationVisualRole::exiting);
    step(380ms);
    EXPECT_FALSE(state->canvasMutationController().value());
    EXPECT_EQ(state->editorInteraction().phase(), NodeEditorPhase::idle);

    // Q hides its predecessors P → Q; R hides its own; restoring Q would bring back P and R
    // but not R's predecessor S.
    graphs[QStringLiteral("P2")] =
        QStringLiteral(R"([[{"id":"S","type":"Production","nextNodeId":"R"},)"
                       R"({"id":"R","type":"Production","nextNodeId":"P","predecessorHidden":true},)"
                       R"({"id":"P","type":"Production","nextNodeId":"Q"},)"
                       R"({"id":"Q","type":"Production","predecessorHidden":true,"locked":true}]])");
    auto other = open(QStringLiteral("P2"));
    EXPECT_EQ(other->restorablePredecessorIds(QStringLiteral("Q")), (QSet<QString>{"P", "R"}));
    const auto q = other->currentEditorGraphProjection().nodesById.value(QStringLiteral("Q"));
    ASSERT_TRUE(q);
    EXPECT_EQ(other->hiddenPredecessorActionFor(*q),
              ProductViewState::HiddenPredecessorEditorAction::restore);
    // P is visible elsewhere in the graph: restoring conflicts and posts nothing.
    graphs[QStringLiteral("P2")].chop(1);
    graphs[QStringLiteral("P2")] += QStringLiteral(R"(,[{"id":"P","type":"Production"}]])");
    other = open(QStringLiteral("P2"));
    std::optional<bool> restored;
    auto run = [&]() -> QCoro::Task<> {
        auto w = other->restorePredecessors(QStringLiteral("Q"));
        restored = co_await std::move(w);
    };
    toasts.clear();
    writes.clear();
    startDetached(run());
    settle();
    EXPECT_EQ(restored, false);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("取消隐藏会与当前可见节点重复，请先调整其它节点路径")});
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(other->privatePathHasBranch({QStringLiteral("S"), QStringLiteral("R")}));
}

}  // namespace
