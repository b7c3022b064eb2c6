#include "components/desktop/product/node_evo/editor/node_evo_editor_config.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"

#include <gtest/gtest.h>
#include <QFont>
#include <QMap>
#include <memory>

namespace {

using Kind = NodeEvoEditorConfigKind;
using Items = std::vector<NodeEvoEditorConfigItem>;

// A node with every configuration id set; the type picks which of them show.
NodeVo nodeEvoEditorConfigNode(const QString& type, int processes = 0,
                               std::optional<QString> templateId = std::nullopt,
                               std::optional<double> timeWeight = std::nullopt) {
    NodeVo node(type.isNull() ? std::nullopt : std::optional<QString>(type));
    node.materialTypeId = QStringLiteral("mt1");
    node.seriesId = QStringLiteral("s1");
    node.spec = QStringLiteral("40x2");
    node.employeTypeId = QStringLiteral("et1");
    node.teamId = QStringLiteral("t1");
    node.partnerId = QStringLiteral("p1");
    node.processTemplateId = std::move(templateId);
    node.timeWeight = timeWeight;
    if (processes > 0) {
        node.nodeProcessList.emplace();
        for (int i = 0; i < processes; ++i)
            node.nodeProcessList->push_back(std::make_shared<BaseProcessVo>());
    }
    return node;
}

TEST(NodeEvoEditorConfigResolverTest, ItemsFollowTheNodeType) {
    const NodeEvoEditorConfigItem employeeType{Kind::employeeType, "et1"}, team{Kind::team, "t1"},
        partner{Kind::partner, "p1"}, templ{Kind::processTemplate, "tp1"};
    struct Case {
        const char* name;
        NodeVo node;
        Items expected;
    };
    const Case cases[] = {
        {"purchase",
         nodeEvoEditorConfigNode("Purchase", 0, std::nullopt, 0.5),
         {{Kind::materialType, "mt1"},
          {Kind::materialSeries, "s1"},
          {Kind::itemSpec, "40x2"},
          {Kind::timeWeight, "0.5"}}},
        {"production with processes and no template",
         nodeEvoEditorConfigNode("Production", 3),
         {{Kind::processCount, "3"}}},
        {"production with a template",
         nodeEvoEditorConfigNode("Production", 3, QStringLiteral("tp1")),
         {templ}},
        {"production without processes ignores its template",
         nodeEvoEditorConfigNode("Production", 0, QStringLiteral("tp1")),
         {employeeType, team}},
        {"assemble with processes, blank template",
         nodeEvoEditorConfigNode("Assemble", 2, QString()),
         {{Kind::processCount, "2"}}},
        {"outsource",
         nodeEvoEditorConfigNode("Outsource", 2, QStringLiteral("tp1"), 1.0),
         {partner, {Kind::timeWeight, "1.0"}}},
        {"cutting", nodeEvoEditorConfigNode("Cutting", 2, QStringLiteral("tp1")), {employeeType, team}},
        {"check", nodeEvoEditorConfigNode("Check"), {employeeType, team}},
        {"unlisted type",
         nodeEvoEditorConfigNode("Weld", 4),
         {employeeType, team, {Kind::processCount, "4"}, partner}},
        {"missing type with a template",
         nodeEvoEditorConfigNode(QString(), 4, QStringLiteral("tp1")),
         {employeeType, team, templ, partner}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NodeEvoEditorConfigResolver::resolve(c.node), c.expected) << c.name;
    }
}

TEST(NodeEvoEditorConfigResolverTest, EmptyTextsAddNoItem) {
    NodeVo node(QStringLiteral("Purchase"));
    node.materialTypeId = QString();
    node.spec = QStringLiteral("8mm");
    EXPECT_EQ(NodeEvoEditorConfigResolver::resolve(node), (Items{{Kind::itemSpec, "8mm"}}));
    EXPECT_TRUE(NodeEvoEditorConfigResolver::resolve(NodeVo(QStringLiteral("Outsource"))).empty());
}

TEST(NodeEvoEditorConfigLabelTest, DictionaryNamesTrimmedElseFallbackPlainKindsFormatted) {
    const QMap<QString, QString> names{
        {"team/t1", "  焊接一组 "}, {"team/blank", "   "}, {"partner/p1", "宏达"}};
    const NodeEvoDictionaryLookup lookup = [&](const QString& dictionary,
                                               const QString& id) -> std::optional<QString> {
        const auto found = names.constFind(dictionary + u'/' + id);
        if (found == names.cend())
            return std::nullopt;
        return *found;
    };
    struct Case {
        NodeEvoEditorConfigItem item;
        QString expected;
    };
    const Case cases[] = {
        {{Kind::team, "t1"}, "焊接一组"},
        {{Kind::team, "blank"}, "工作组"},
        {{Kind::team, "missing"}, "工作组"},
        {{Kind::partner, "p1"}, "宏达"},
        {{Kind::materialType, "x"}, "物料类型"},
        {{Kind::materialSeries, "x"}, "材质"},
        {{Kind::employeeType, "x"}, "员工类型"},
        {{Kind::processTemplate, "x"}, "工艺模板"},
        {{Kind::itemSpec, "40x2"}, "规格 40x2"},
        {{Kind::processCount, "3"}, "3道工序"},
        {{Kind::timeWeight, "0.5"}, "工时占比 0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodeEvoEditorConfigLabel(c.item, lookup), c.expected) << qPrintable(c.item.value);
    EXPECT_EQ(nodeEvoEditorConfigLabel({Kind::team, "t1"}, {}), "工作组");
}

TEST(NodeEvoEditorConfigLabelTest, SerialIsPaddedToFourDigits) {
    const std::pair<qint64, const char*> cases[] = {
        {7, "No.0007"}, {0, "No.0000"}, {1234, "No.1234"}, {12345, "No.12345"}};
    for (const auto& [serial, expected] : cases)
        EXPECT_EQ(formatNodeEvoSerial(serial), expected);
}

class NodeEvoEditorPartitionTest : public ::testing::Test {
protected:
    static constexpr double padding = 7;
    QFont font = [] {
        QFont f;
        f.setPixelSize(11);
        return f;
    }();
    NodeEvoTextWidthCache cache;
    // Digits share one advance in the usual fonts, so these chips are all as wide.
    const QStringList labels{"1111", "2222", "3333", "4444"};

    double chip(const QString& text) { return cache.width(text, font) + 2 * (padding + 1); }
};

TEST_F(NodeEvoEditorPartitionTest, ShowsWhatFitsWithRoomForTheOverflowChip) {
    const double w = chip("1111");
    ASSERT_DOUBLE_EQ(chip("4444"), w);
    ASSERT_LT(chip("+2"), w);
    ASSERT_GT(chip("+1"), 4);
    struct Case {
        const char* name;
        int rows;
        double width;
        qsizetype shown;
    };
    const Case cases[] = {
        {"everything on one row", 1, 4 * w + 12, 4},
        {"one short of the row", 1, 4 * w + 11, 3},
        {"room for three chips alone", 1, 3 * w + 8, 2},  // the third chip would leave no room for "+1"
        {"two per row in two rows", 2, 2 * w + 4, 4},
        {"room for three with the overflow chip", 1, 3 * w + 12 + chip("+1"), 3},
        {"the overflow chip needs its spacing too", 1, 3 * w + 11 + chip("+1"), 2},
        {"no room for a chip and the overflow chip", 1, w, 0},
        {"narrower than one chip", 3, w / 2, 2},  // a chip, a chip, then "+2" fills the third row
        {"zero width", 2, 0, 0},
        {"negative width", 2, -5, 0},
        {"no rows", 0, 1000, 0},
    };
    for (const Case& c : cases) {
        const NodeEvoEditorConfigPartition p =
            partitionNodeEvoEditorLabels(labels, c.rows, font, padding, c.width, &cache);
        EXPECT_EQ(p.shown, labels.mid(0, c.shown)) << c.name;
        EXPECT_EQ(p.hidden, labels.mid(c.shown)) << c.name;
    }
}

TEST_F(NodeEvoEditorPartitionTest, NoLabelsGiveEmptyLists) {
    const auto p = partitionNodeEvoEditorLabels({}, 2, font, padding, 300, &cache);
    EXPECT_TRUE(p.shown.isEmpty());
    EXPECT_TRUE(p.hidden.isEmpty());
}

TEST_F(NodeEvoEditorPartitionTest, WidthsAreMeasuredOncePerLabelAndFont) {
    partitionNodeEvoEditorLabels(labels, 1, font, padding, 50, &cache);
    const qsizetype measured = cache.size();
    EXPECT_GE(measured, labels.size());
    partitionNodeEvoEditorLabels(labels, 1, font, padding, 50, &cache);
    partitionNodeEvoEditorLabels(labels, 2, font, padding, 80, &cache);
    EXPECT_LE(cache.size(), measured + 2);  // at most the overflow chips of the new counts
    QFont large = font;
    large.setPixelSize(12);
    partitionNodeEvoEditorLabels(labels, 1, large, padding, 1000, &cache);
    EXPECT_GE(cache.size(), measured + labels.size());
    EXPECT_GT(cache.width("1111", large), cache.width("1111", font));
}

}  // namespace
