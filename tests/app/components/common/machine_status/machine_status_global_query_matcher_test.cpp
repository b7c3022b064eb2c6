#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "model/machine_status/machine_task_load_vo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

JsonObject queryTagJson(std::optional<QString> id, std::optional<QString> nodeName,
                        std::optional<QString> partName, std::optional<QString> tagNo = std::nullopt,
                        std::optional<QString> cardNo = std::nullopt,
                        std::optional<QString> itemId = std::nullopt) {
    BizTagVo tag;
    tag.id = std::move(id);
    tag.nodeName = std::move(nodeName);
    tag.partName = std::move(partName);
    tag.tagNo = std::move(tagNo);
    tag.cardNo = std::move(cardNo);
    tag.belongItemId = std::move(itemId);
    return tag.toJson().toObject();
}

ShelfVo queryShelf(std::optional<QString> id, std::vector<JsonObject> tags) {
    ShelfVo shelf;
    shelf.id = std::move(id);
    shelf.tagList = std::move(tags);
    return shelf;
}

TaskVo queryTask(std::optional<QString> id, std::optional<QString> code, std::optional<QString> nodeName,
                 std::optional<QString> itemId = std::nullopt) {
    TaskVo task;
    task.id = std::move(id);
    task.code = std::move(code);
    task.belongItemId = std::move(itemId);
    if (nodeName) {
        task.stockNode = std::make_shared<StockVo>();
        task.stockNode->name = nodeName;
    }
    return task;
}

}  // namespace

TEST(MachineStatusGlobalQueryMatcherTest, BlankQueryMeansNoSearch) {
    const std::vector<ShelfVo> shelves = {queryShelf(u"s1"_qs, {queryTagJson(u"t1"_qs, u"a"_qs, u"b"_qs)})};
    for (const QString& query : {QString(), u"   "_qs, u"\t\n"_qs}) {
        const auto match = MachineStatusGlobalQueryMatcher::match({}, {}, query, shelves);
        EXPECT_FALSE(match.hasKeywords);
        EXPECT_TRUE(match.matchedShelfIds.isEmpty());
        EXPECT_TRUE(match.matchedTagKeys.isEmpty());
    }
    EXPECT_EQ(MachineStatusGlobalQueryMatcher::keywordsOf(u" A  b a "_qs), (QStringList{u"a"_qs, u"b"_qs}));
}

TEST(MachineStatusGlobalQueryMatcherTest, EveryWordMustMatchSomeFieldIgnoringCase) {
    const std::vector<ShelfVo> shelves = {
        queryShelf(u" s1 "_qs, {queryTagJson(u"both"_qs, u"xa"_qs, u"Bx"_qs),
                                queryTagJson(u"onlyA"_qs, u"a"_qs, u"x"_qs)}),
        queryShelf(u"s2"_qs, {queryTagJson(u"onlyB"_qs, u"x"_qs, u"b"_qs)}),
        queryShelf(u""_qs, {queryTagJson(u"skipped"_qs, u"ab"_qs, u"ab"_qs)}),
        queryShelf(u"s4"_qs, {}),
    };
    const auto match = MachineStatusGlobalQueryMatcher::match({}, {}, u"A  b"_qs, shelves);
    EXPECT_TRUE(match.hasKeywords);
    EXPECT_EQ(match.matchedTagKeys.items(), QStringList{u"both"_qs});
    EXPECT_EQ(match.matchedShelfIds.items(), QStringList{u"s1"_qs});
}

TEST(MachineStatusGlobalQueryMatcherTest, TagAndTaskKeys) {
    struct Case {
        std::optional<QString> id, tagNo, cardNo;
        QString key;
    };
    const std::vector<Case> cases = {
        {u" t1 "_qs, u"n"_qs, u"c"_qs, u"t1"_qs},
        {std::nullopt, u" "_qs, u"CARD"_qs, u"CARD"_qs},
        {u""_qs, u"N2"_qs, std::nullopt, u"N2"_qs},
        {std::nullopt, u" "_qs, u""_qs, QString()},
    };
    for (const Case& c : cases) {
        const BizTagVo tag =
            BizTagVo::fromJson(JsonValue(queryTagJson(c.id, u"n"_qs, u"p"_qs, c.tagNo, c.cardNo)));
        EXPECT_EQ(MachineStatusGlobalQueryMatcher::tagKeyOf(tag), c.key);
    }
    EXPECT_EQ(MachineStatusGlobalQueryMatcher::taskKeyOf(queryTask(u" "_qs, u" C1 "_qs, std::nullopt)),
              u"C1");
    EXPECT_EQ(MachineStatusGlobalQueryMatcher::taskKeyOf(queryTask(std::nullopt, std::nullopt, std::nullopt)),
              QString());

    // A keyless tag still lists its shelf.
    const std::vector<ShelfVo> shelves = {
        queryShelf(u"s1"_qs, {queryTagJson(std::nullopt, u"hit"_qs, u""_qs, u" "_qs, u""_qs)})};
    const auto match = MachineStatusGlobalQueryMatcher::match({}, {}, u"hit"_qs, shelves);
    EXPECT_EQ(match.matchedShelfIds.items(), QStringList{u"s1"_qs});
    EXPECT_TRUE(match.matchedTagKeys.isEmpty());
}

TEST(MachineStatusGlobalQueryMatcherTest, MachinesAreFoundThroughTheirTasksAndItems) {
    LinkedHashMap<BasicLocalVoPtr> items;
    auto item = std::make_shared<ItemVo>();
    item->id = u"i1"_qs;
    item->name = u"齿轮箱"_qs;
    item->code = u"GX-100"_qs;
    items.insert(u"i1"_qs, item);

    LinkedHashMap<MachineTaskLoadVo> loads;
    MachineTaskLoadVo m1;
    m1.tasks = {queryTask(u"k1"_qs, std::nullopt, u"粗车"_qs, u"i1"_qs),
                queryTask(u"k2"_qs, std::nullopt, u"精磨"_qs)};
    loads.insert(u"m1"_qs, m1);
    MachineTaskLoadVo m2;
    m2.tasks = {queryTask(std::nullopt, u"CODE"_qs, u"粗车"_qs, u"missing"_qs)};
    loads.insert(u" m2 "_qs, m2);
    loads.insert(u" "_qs, m1);  // blank key: skipped

    struct Case {
        QString query;
        QStringList machines;
        QStringList tasks;
    };
    const std::vector<Case> cases = {
        {u"gx-1"_qs, {u"m1"_qs}, {u"k1"_qs}},                        // item code
        {u"齿轮"_qs, {u"m1"_qs}, {u"k1"_qs}},                        // item name
        {u"粗车"_qs, {u"m1"_qs, u"m2"_qs}, {u"k1"_qs, u"CODE"_qs}},  // missing item, node name still matches
        {u"粗车 gx"_qs, {u"m1"_qs}, {u"k1"_qs}},
        {u"铣"_qs, {}, {}},
    };
    for (const Case& c : cases) {
        const auto match = MachineStatusGlobalQueryMatcher::match(items, loads, c.query, {});
        EXPECT_EQ(match.matchedMachineIds.items(), c.machines) << c.query.toStdString();
        EXPECT_EQ(match.matchedTaskKeys.items(), c.tasks) << c.query.toStdString();
    }
}
