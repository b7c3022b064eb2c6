#include "components/desktop/product/editor_interaction/node_assemble_connection.h"

#include "model/biz/node_vo.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QHash>

namespace {

// Row 0: S(pos 1) → M(pos 2) → T(assembly, pos 3); row 1: X (assembly, pos 4) alone.
class NodeAssembleConnectionTest : public ::testing::Test {
protected:
    NodeAssembleConnectionTest() {
        s = node("S", 0, 1);
        m = node("M", 0, 2);
        t = node("T", 0, 3);
        x = node("X", 1, 4);
        t->assemble = x->assemble = true;
        link(s, m);
        link(m, t);
        s->number = Decimal::parse(u"3");
        s->baseNum = Decimal::parse(u"2");
    }
    static std::shared_ptr<NodeVo> node(const char* id, qint64 row, qint64 position) {
        auto n = std::make_shared<NodeVo>(QStringLiteral("Production"));
        n->id = QString::fromUtf8(id);
        n->pathIndex = row;
        n->position = position;
        return n;
    }
    static void link(const std::shared_ptr<NodeVo>& a, const std::shared_ptr<NodeVo>& b) {
        a->nextNodeId = b->id;
        a->nextNode = b;
    }
    static QString written(const JsonObject& o) { return JsonWriter::write(JsonValue(o)); }

    std::shared_ptr<NodeVo> s, m, t, x;
};

TEST_F(NodeAssembleConnectionTest, RequestFindsTheAnchorOnTheSourceChain) {
    const std::optional<QString> mid = QStringLiteral("MID");
    // Removing: the anchor is the chain's last node.
    EXPECT_EQ(written(NodeAssembleConnectionRequest::fromGraph(true, mid, *s, t.get())),
              QStringLiteral(R"({"itemMid":"MID","curNodeId":"S","originNodeId":"M","nextNodeId":null,)"
                             R"("position":3,"topOrButtom":false,"number":3,"baseNum":2})"));
    // A target already downstream: the node just before it.
    EXPECT_EQ(written(NodeAssembleConnectionRequest::fromGraph(false, mid, *s, t.get())),
              QStringLiteral(R"({"itemMid":"MID","curNodeId":"S","originNodeId":"M","nextNodeId":"T",)"
                             R"("position":2,"topOrButtom":false,"number":3,"baseNum":2})"));
    // A target elsewhere: no anchor, the row compared with the target's.
    EXPECT_EQ(written(NodeAssembleConnectionRequest::fromGraph(false, mid, *s, x.get())),
              QStringLiteral(R"({"itemMid":"MID","curNodeId":"S","originNodeId":"M","nextNodeId":"X",)"
                             R"("topOrButtom":true,"number":3,"baseNum":2})"));
    // A loop in the links ends the walk without an anchor.
    link(t, s);
    const JsonObject looped = NodeAssembleConnectionRequest::fromGraph(false, mid, *s, x.get());
    EXPECT_FALSE(looped.contains(QStringLiteral("position")));
    // No target and no successor: the source is its own anchor.
    auto lone = node("L", 2, 9);
    lone->nextUnreal = QStringLiteral("Y");
    const JsonObject alone = NodeAssembleConnectionRequest::fromGraph(false, mid, *lone, nullptr);
    EXPECT_EQ(alone.value(QStringLiteral("position")).toNumber().toInt(), 9);
    EXPECT_TRUE(alone.value(QStringLiteral("originNodeId")).isNull());
}

TEST(NodeAssembleConnectionLayoutTest, PanelPlacementAndConfirmLabel) {
    const QSizeF viewport(1000, 600);
    struct Case {
        const char* name;
        QRectF source, target;
        double left, top;
        bool visible;
    };
    const Case cases[] = {
        {"source below: centred on the bottom edge",
         {0, 400, 100, 100},
         {300, 200, 200, 100},
         508,
         241,
         true},
        {"source above: on the top edge", {0, 0, 100, 100}, {300, 200, 200, 100}, 508, 141, true},
        {"flips left near the right edge", {0, 400, 100, 100}, {700, 200, 200, 100}, 456, 241, true},
        {"no room left: stays right, clamped", {0, 400, 100, 100}, {100, 200, 800, 100}, 752, 241, true},
        {"target outside", {0, 400, 100, 100}, {-300, 200, 200, 100}, 12, 241, false},
        {"bottom clamp", {0, 700, 100, 100}, {300, 500, 200, 90}, 508, 470, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = NodeAssembleConnectionLayout::resolve(c.source, c.target, viewport);
        EXPECT_DOUBLE_EQ(p.left, c.left);
        EXPECT_DOUBLE_EQ(p.top, c.top);
        EXPECT_EQ(p.visible, c.visible);
    }
    const std::optional<QString> none;
    EXPECT_EQ(NodeAssembleConnectionLayout::confirmLabel(QStringLiteral("T"), QStringLiteral("T")),
              QStringLiteral("取消连接"));
    EXPECT_EQ(NodeAssembleConnectionLayout::confirmLabel(none, QStringLiteral("T")),
              QStringLiteral("确认连接"));
    EXPECT_EQ(NodeAssembleConnectionLayout::confirmLabel(QStringLiteral("T"), QStringLiteral("X")),
              QStringLiteral("确认更换连接"));
}

TEST(NodeCompositionCountTest, ExactCountsCutToFourPlaces) {
    struct Case {
        const char *number, *baseNum, *successor, *connect;
        const char* shown;  // null: cannot be computed
    };
    const Case cases[] = {
        {"3", "2", "1", "1", "1.5"}, {"1", "3", "1", "1", "0.3333"}, {"2", "3", "1", "1", "0.6666"},
        {"1", "12", "12", "1", "1"}, {"5", "0", "1", "1", nullptr},  {"1", "1", "1", "0", nullptr},
        {"0", "4", "1", "1", "0"},   {"7", "8", "1", "1", "0.875"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number + std::string("/") + c.baseNum);
        const auto v = NodeCompositionCount::count(
            Decimal::parse(QString::fromUtf8(c.number)), Decimal::parse(QString::fromUtf8(c.baseNum)),
            Decimal::parse(QString::fromUtf8(c.successor)), Decimal::parse(QString::fromUtf8(c.connect)));
        if (!c.shown)
            EXPECT_FALSE(v);
        else
            EXPECT_EQ(v ? v->toString() : QString(), QString::fromUtf8(c.shown));
    }
}

TEST(NodeCompositionCountTest, LabelReadsUnitsAndSurvivesABrokenChain) {
    auto box = std::make_shared<NodeVo>();
    box->unitId = QStringLiteral("box");
    NodeVo node;
    node.unitId = QStringLiteral("kg");
    node.number = 1;
    node.baseNum = 12;
    node.nextNode = box;
    const QHash<QString, Decimal> sizes{{QStringLiteral("box"), Decimal(12)},
                                        {QStringLiteral("kg"), Decimal(1)}};
    auto quantity = [&sizes](const std::optional<QString>& id) {
        if (!id || !sizes.contains(*id))
            throw FormatException(QStringLiteral("单位换算链循环"));
        return sizes.value(*id);
    };
    auto type = [](const std::optional<QString>& id) -> std::optional<QString> {
        return id == QStringLiteral("kg") ? std::optional<QString>(QStringLiteral("W")) : std::nullopt;
    };
    auto name = [](const QString& id) { return id == QStringLiteral("kg") ? QStringLiteral("千克") : id; };
    NodeCompositionCount::Label l = NodeCompositionCount::label(node, quantity, type, name);
    EXPECT_EQ(l.text, QStringLiteral("1"));
    EXPECT_EQ(l.unitName, QStringLiteral("千克"));
    EXPECT_EQ(l.connectUnitId, QStringLiteral("kg"));
    EXPECT_EQ(l.tooltip, QStringLiteral("组成数（含损耗）"));
    EXPECT_EQ(l.successorUnitQuantity, Decimal(12));

    node.connectUnitId = QStringLiteral("broken");
    l = NodeCompositionCount::label(node, quantity, type, name);
    EXPECT_EQ(l.text, QStringLiteral("未知"));
    EXPECT_FALSE(l.value);
    node.unitId = QStringLiteral("pcs");
    node.connectUnitId.reset();
    node.baseNum = 0;  // a divisor of zero
    l = NodeCompositionCount::label(
        node, [](const std::optional<QString>&) { return Decimal(1); }, type, name);
    EXPECT_EQ(l.text, QStringLiteral("未知"));
    EXPECT_EQ(l.tooltip, QStringLiteral("组成数"));
}

}  // namespace
