#include "components/desktop/common/select_box_logic.h"

#include <gtest/gtest.h>

namespace {

QList<SelectBoxItem> selectLogicItems(const QStringList& labels) {
    QList<SelectBoxItem> items;
    for (const QString& label : labels)
        items.append(SelectBoxItem{QVariant(label), label});
    return items;
}

QStringList selectLogicLabels(const QList<SelectBoxItem>& items) {
    QStringList out;
    for (const SelectBoxItem& item : items)
        out.append(item.label);
    return out;
}

}  // namespace

TEST(SelectBoxLogic, DefaultSorterMatchesTrimmedTextIgnoringCase) {
    const QList<SelectBoxItem> items = selectLogicItems({"ABC", "xaby", "Cab", "ba", "钢板AB"});
    struct Case {
        QString text;
        QStringList expected;
    } cases[] = {
        {" ab ", {"ABC", "xaby", "Cab", "钢板AB"}},
        {"AB", {"ABC", "xaby", "Cab", "钢板AB"}},
        {"", {"ABC", "xaby", "Cab", "ba", "钢板AB"}},
        {"   ", {"ABC", "xaby", "Cab", "ba", "钢板AB"}},
        {"钢", {"钢板AB"}},
        {"zz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectLogicLabels(select_box::defaultItemSorter(c.text, items)), c.expected)
            << c.text.toStdString();
}

TEST(SelectBoxLogic, RowsAreCutMatchesThenControlItems) {
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(QString::number(i));
    const QList<SelectBoxItem> matches = selectLogicItems(hundred);
    QList<SelectBoxItem> controls{SelectBoxItem{std::nullopt, QStringLiteral("新增")}};
    struct Case {
        int maxItems;
        qsizetype rows;
    } cases[] = {{40, 41}, {0, 101}, {-1, 101}, {100, 101}, {150, 101}, {1, 2}};
    for (const Case& c : cases) {
        const QList<SelectBoxItem> rows = select_box::shownRows(matches, c.maxItems, controls);
        EXPECT_EQ(rows.size(), c.rows) << c.maxItems;
        EXPECT_EQ(rows.last().label, QStringLiteral("新增"));
        EXPECT_FALSE(rows.last().value.has_value());
    }
    EXPECT_EQ(selectLogicLabels(select_box::shownRows({}, 40, controls)), QStringList{"新增"});
    EXPECT_TRUE(select_box::shownRows({}, 40, {}).isEmpty());
}

TEST(SelectBoxLogic, HighlightWrapsAtBothEnds) {
    struct Case {
        int current, count;
        bool down;
        int expected;
    } cases[] = {
        {-1, 3, true, 0}, {-1, 3, false, 2}, {2, 3, true, 0},   {0, 3, false, 2},
        {1, 3, true, 2},  {1, 3, false, 0},  {-1, 0, true, -1}, {5, 3, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select_box::nextHighlight(c.current, c.count, c.down), c.expected)
            << c.current << "/" << c.count << (c.down ? " down" : " up");
}

TEST(SelectBoxLogic, ListHeightIsTheRoomBelowAtMost380) {
    struct Case {
        int window, inset, top, height, expected;
    } cases[] = {
        {1000, 0, 100, 34, 380},  // plenty of room
        {400, 0, 100, 34, 266},   // the room below
        {400, 20, 100, 34, 246},  // less the bottom inset
        {400, 0, 366, 34, 0},     // at the bottom edge
        {400, 0, 390, 34, 0},     // below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(select_box::listMaxHeight(c.window, c.inset, c.top, c.height), c.expected);
    EXPECT_EQ(select_box::listHeight(3, 42, 380), 3 * 42 + 4);
    EXPECT_EQ(select_box::listHeight(30, 42, 380), 380);
    EXPECT_EQ(select_box::listHeight(3, 42, 0), 0);
    EXPECT_DOUBLE_EQ(select_box::listOffsetY(34, false), 34.8);
    EXPECT_DOUBLE_EQ(select_box::listOffsetY(54, true), 36.8);
}

TEST(SelectBoxLogic, TagPlanSumsUpTheRest) {
    struct Case {
        int values, maxTags, shown;
        QString count;
    } cases[] = {{5, 2, 2, "+3"}, {2, 2, 2, ""}, {1, 2, 1, ""}, {0, 2, 0, ""}, {3, 0, 0, "+3"}};
    for (const Case& c : cases) {
        const select_box::TagPlan plan = select_box::tagPlan(c.values, c.maxTags);
        EXPECT_EQ(plan.shown, c.shown);
        EXPECT_EQ(plan.countText, c.count);
    }
}
