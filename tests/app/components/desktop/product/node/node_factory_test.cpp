#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/node/node_card_style.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(NodeFactoryTest, WireNamesAreExactAndUnknownTypesGiveTheEmptyNode) {
    struct Case {
        std::optional<QString> name;
        const char* label;
    };
    const Case cases[] = {
        {QStringLiteral("Purchase"), "采购"},
        {QStringLiteral("Production"), "加工"},
        {QStringLiteral("Outsource"), "委外"},
        {QStringLiteral("Assemble"), "组装"},
        {QStringLiteral("Cutting"), "下料"},
        {QStringLiteral("Check"), "检验"},
        {QStringLiteral("production"), "未知"},
        {QStringLiteral("Unknown"), "未知"},
        {std::nullopt, "未知"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeFactory::getInformation(c.name).label, QString::fromUtf8(c.label))
            << c.name.value_or("none").toStdString();

    EXPECT_EQ(&NodeFactory::createNode(QStringLiteral("Check")), &NodeFactory::createNode(NodeType::Check));
    EXPECT_EQ(&NodeFactory::createNode(QStringLiteral("production")), &NodeFactory::emptyNode());
    EXPECT_TRUE(NodeFactory::emptyNode().information().isUnknown());
    EXPECT_EQ(NodeFactory::getInformation(NodeType::Purchase).mainColor, QColor::fromRgba(0xFFF48E37));
    EXPECT_EQ(NodeFactory::getInformation(NodeType::Check).icon, char32_t(0xF09A));
    EXPECT_TRUE(NodeFactory::getInformation(NodeType::Check).toolkitIcon);
}

TEST(NodeFactoryTest, CreationRelationsFollowTheType) {
    using R = NodeCreationRelation;
    const auto& purchase = NodeFactory::getInformation(NodeType::Purchase);
    EXPECT_TRUE(purchase.allows(R::newPart));
    EXPECT_TRUE(purchase.allows(R::branch));
    EXPECT_TRUE(purchase.allows(R::previous));
    EXPECT_FALSE(purchase.allows(R::next));
    EXPECT_FALSE(purchase.allows(R::independent));
    const auto& production = NodeFactory::getInformation(NodeType::Production);
    EXPECT_FALSE(production.allowedRelations.has_value());
    for (NodeType type : {NodeType::Outsource, NodeType::Assemble, NodeType::Check}) {
        const auto& info = NodeFactory::getInformation(type);
        EXPECT_FALSE(info.allows(R::newPart));
        EXPECT_TRUE(info.allows(R::next) && info.allows(R::independent) && info.allows(R::branch) &&
                    info.allows(R::previous));
    }
}

TEST(NodeFactoryTest, TheUnknownTypeHasNoForm) {
    try {
        NodeFactory::emptyNode().getNodeForm(nullptr, nullptr, {}, nullptr);
        FAIL() << "no failure";
    } catch (const UnsupportedError& e) {
        EXPECT_STREQ(e.what(), "Unknown node types do not have an editor form.");
    }
}

TEST(NodeCardStyleTest, CellSizesFollowModeAndStyle) {
    struct Case {
        int mode, style;
        NodeCardSize size;
    };
    const Case cases[] = {
        {0, 0, {800, 192, 120, 43}}, {0, 1, {400, 500, 140, 63}}, {0, 2, {1670, 50, 240, 0}},
        {1, 0, {420, 100, 100, 38}}, {1, 1, {260, 192, 120, 52}}, {1, 2, {900, 65, 160, 0}},
        {0, 7, {400, 500, 140, 63}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeCardSize::sized(c.mode, c.style), c.size) << c.mode << '/' << c.style;
}

TEST(NodeCardStyleTest, TypeStylesAndPoliciesByName) {
    const NodeEvoTypeStyle& unknown = NodeEvoStyles::fromName(QStringLiteral("Unknown"));
    EXPECT_EQ(unknown.icon, char32_t(59854));
    EXPECT_EQ(unknown.accent, QColor::fromRgba(0xFF667085));
    EXPECT_EQ(NodeEvoStyles::fromName(QStringLiteral("Assemble")).accent, QColor::fromRgba(0xFF3BAA6B));
    const NodeEvoCardPolicy policy = NodeEvoCardPolicy::fromName(QStringLiteral("Unknown"));
    EXPECT_EQ(policy.label, QStringLiteral("未知"));
    EXPECT_TRUE(policy.hasProduction);
    EXPECT_FALSE(policy.hasProcesses);
    EXPECT_TRUE(NodeEvoCardPolicy::fromName(QStringLiteral("Purchase")).hasPurchaseDetails);
    EXPECT_FALSE(NodeEvoCardPolicy::fromName(QStringLiteral("Purchase")).hasProduction);
    const NodeEvoTypeStyle& production = NodeEvoStyles::of(NodeType::Production);
    EXPECT_EQ(production.frameStyleFor(NodeEvoCardFrameState::selected).width, 2.5);
    EXPECT_EQ(production.frameStyleFor(NodeEvoCardFrameState::hovered).color, production.color3);
    // 0xD5 + 0.6 × (255 − 0xD5) = 238.2
    EXPECT_EQ(production.subtleBackground().red(), 238);
}

TEST(NodeCardStyleTest, FrameLookChoosesCardBorderRadiusAndShadow) {
    NodeCardFrameInput in;
    in.mode = 0;
    in.cardSizeStyle = 1;
    in.level = CardLevel::small;
    in.nodeType = QStringLiteral("Production");
    NodeCardFrameLook look = nodeCardFrameLook(in);
    EXPECT_EQ(look.hostedCard, QStringLiteral("NodeEvoSmallViewCard"));
    EXPECT_EQ(look.radius, 24);
    EXPECT_EQ(look.borderWidth, 2);
    in.selected = true;
    EXPECT_EQ(nodeCardFrameLook(in).borderWidth, 5);
    // Pressing a selected vertical card shows the pressed style.
    in.pressed = true;
    look = nodeCardFrameLook(in);
    EXPECT_EQ(look.state, NodeEvoCardFrameState::pressed);
    EXPECT_EQ(look.borderColor, NodeEvoStyles::of(NodeType::Production).color2);
    EXPECT_EQ(look.borderWidth, 4);
    // The horizontal view card keeps the selected style.
    in.cardSizeStyle = 0;
    look = nodeCardFrameLook(in);
    EXPECT_EQ(look.state, NodeEvoCardFrameState::selected);
    EXPECT_EQ(look.hostedCard, QStringLiteral("NodeEvoHorizontalSmallViewCard"));
    EXPECT_EQ(look.radius, 16);
    EXPECT_EQ(look.shadowOffset, 3);

    // Selected wins over the dashed paste border.
    in = NodeCardFrameInput{};
    in.nodeType = QStringLiteral("Cutting");
    in.waitingPaste = true;
    in.level = CardLevel::mid;
    look = nodeCardFrameLook(in);
    EXPECT_EQ(look.shape, NodeCardBorderShape::dashed);
    EXPECT_DOUBLE_EQ(look.borderWidth, 1.5 * 1.3);
    EXPECT_EQ(look.shadowOffset, 2);
    in.selected = true;
    EXPECT_EQ(nodeCardFrameLook(in).shape, NodeCardBorderShape::all);

    // Table rows: no top line, no shadow, square corners; order column only with controls.
    in = NodeCardFrameInput{};
    in.mode = 1;
    in.cardSizeStyle = 2;
    in.locked = true;
    look = nodeCardFrameLook(in);
    EXPECT_EQ(look.hostedCard, QStringLiteral("TableEditCard"));
    EXPECT_EQ(look.shape, NodeCardBorderShape::tableSides);
    EXPECT_FALSE(look.shadow);
    EXPECT_EQ(look.radius, 0);
    EXPECT_EQ(look.orderColumnWidth, 0);
    EXPECT_EQ(look.commonMarkerSide, 33);
    in.showOrderControls = true;
    in.level = CardLevel::min;
    EXPECT_EQ(nodeCardFrameLook(in).orderColumnWidth, 70);

    EXPECT_DOUBLE_EQ(nodeEvoCommonMarkerSide(CardLevel::min, false), 79.2);
    EXPECT_EQ(nodeCardCornerRadius(1, 1, CardLevel::normal), 14);
    EXPECT_EQ(nodeCardCornerRadius(1, 0, CardLevel::min), 12);
    EXPECT_EQ(nodeCardHostedCard(1, 1, CardLevel::min), QStringLiteral("NodeEvoVerticalCompactEditorCard"));
}

}  // namespace
