#include "components/desktop/product/tag/biz_tag_binder_logic.h"

#include "model/biz/biz_tag_vo.h"
#include "test_wait.h"
#include "utils/json_value.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QStringList>
#include <memory>

namespace {

BizTagRef binderLogicTag(const char* tagNo, const char* cardNo, const char* id) {
    auto tag = std::make_shared<BizTagVo>();
    if (tagNo)
        tag->tagNo = QString::fromUtf8(tagNo);
    if (cardNo)
        tag->cardNo = QString::fromUtf8(cardNo);
    if (id)
        tag->id = QString::fromUtf8(id);
    return tag;
}

BizTagBinderController::FetchTag binderLogicNoFetch() {
    return [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> {
        co_return BizTagDao::TagReply{CommonMessage(false, QStringLiteral("offline")), std::nullopt};
    };
}

TEST(BizTagBinderLogic, ContextCarriesEveryParameterAndLeavesTheStatusEmpty) {
    BizTagBinderOptions o;
    o.taskId = QStringLiteral("T");
    o.partnerId = QStringLiteral("P");
    o.nodeId = QStringLiteral("N");
    o.shelfId = QStringLiteral("S");
    o.belongItemId = QStringLiteral("I");
    o.batchId = QStringLiteral("B");
    o.batchCode = QStringLiteral("BC");
    o.partName = QStringLiteral("PN");
    o.nextNodeId = QStringLiteral("NN");
    o.unitId = QStringLiteral("kg");
    o.tagStatusType = QStringLiteral("TASK");
    o.totalNumber = Decimal::parse(u"12.5");
    o.forceContextUnit = true;
    o.keepTagShelves = true;
    o.checkUnitType = true;
    int normalised = 0;
    const BizTagBindingContext c = BizTagBinderLogic::context(
        o, [&](const Decimal& q, const std::optional<QString>&) -> std::optional<Decimal> {
            ++normalised;
            return q;
        });
    EXPECT_EQ(c.taskId, o.taskId);
    EXPECT_EQ(c.partnerId, o.partnerId);
    EXPECT_EQ(c.nodeId, o.nodeId);
    EXPECT_EQ(c.shelfId, o.shelfId);
    EXPECT_EQ(c.belongItemId, o.belongItemId);
    EXPECT_EQ(c.batchId, o.batchId);
    EXPECT_EQ(c.batchCode, o.batchCode);
    EXPECT_EQ(c.partName, o.partName);
    EXPECT_EQ(c.nextNodeId, o.nextNodeId);
    EXPECT_EQ(c.unitId, o.unitId);
    EXPECT_EQ(c.tagStatusType, QStringLiteral("TASK"));
    EXPECT_EQ(c.number, o.totalNumber);
    EXPECT_FALSE(c.sts.has_value());
    EXPECT_TRUE(c.forceUnit);
    EXPECT_TRUE(c.keepTagShelf);
    EXPECT_TRUE(c.checkUnitType);
    ASSERT_TRUE(c.quantityNormalizer);
    c.quantityNormalizer(Decimal(1), std::nullopt);
    EXPECT_EQ(normalised, 1);
}

TEST(BizTagBinderLogic, InitiallyExpanded) {
    struct Case {
        const char* name;
        bool initiallyExpanded;
        bool collapsible;
        BizTagBinderIntent intent;
        int tags;
        bool expected;
    };
    const Case cases[] = {
        {"collapsible, closed", false, true, BizTagBinderIntent::bind, 0, false},
        {"asked open", true, true, BizTagBinderIntent::bind, 0, true},
        {"not collapsible", false, false, BizTagBinderIntent::bind, 0, true},
        {"bind with tags stays closed", false, true, BizTagBinderIntent::bind, 2, false},
        {"readAppend without tags", false, true, BizTagBinderIntent::readAppend, 0, false},
        {"readAppend with tags", false, true, BizTagBinderIntent::readAppend, 1, true},
    };
    for (const Case& c : cases) {
        BizTagBinderOptions o;
        o.initiallyExpanded = c.initiallyExpanded;
        o.collapsible = c.collapsible;
        o.intent = c.intent;
        if (c.tags > 0) {
            o.value = BizTagList{};
            for (int i = 0; i < c.tags; ++i)
                o.value->push_back(binderLogicTag("QR1", nullptr, nullptr));
        }
        EXPECT_EQ(BizTagBinderLogic::initiallyExpanded(o), c.expected) << c.name;
    }
}

TEST(BizTagBinderLogic, QrCountReadsWholeNumbersAndTakesOneOtherwise) {
    const std::pair<const char*, int> cases[] = {
        {"1", 1}, {" 3 ", 3}, {"0", 0},           {"-2", -2}, {"2.5", 1},
        {"", 1},  {"abc", 1}, {"99999999999", 1}, {"+4", 4},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BizTagBinderLogic::qrCount(QString::fromUtf8(text)), expected) << text;
}

TEST(BizTagBinderLogic, ValidTaskIdsKeepThePreviousSetWhenTheLoaderGaveNone) {
    EXPECT_FALSE(BizTagBinderLogic::validTaskIds(std::nullopt).has_value());
    EXPECT_EQ(BizTagBinderLogic::validTaskIds(JsonArray{}), QSet<QString>{});
    JsonArray answer{JsonObject{{QStringLiteral("id"), QStringLiteral("T1")}},
                     JsonObject{{QStringLiteral("id"), JsonNumber::fromInt(42)}},
                     JsonObject{{QStringLiteral("id"), QString()}},
                     JsonObject{{QStringLiteral("name"), QStringLiteral("no id")}},
                     JsonValue(QStringLiteral("not a map")),
                     JsonObject{{QStringLiteral("id"), QStringLiteral("T1")}}};
    EXPECT_EQ(BizTagBinderLogic::validTaskIds(answer),
              (QSet<QString>{QStringLiteral("T1"), QStringLiteral("42")}));
}

TEST(BizTagBinderLogic, TextsOfTheTagsAndTheirCounts) {
    EXPECT_EQ(BizTagBinderLogic::tagLabel(*binderLogicTag("QR7", "04A1", "id")), QStringLiteral("QR7"));
    EXPECT_EQ(BizTagBinderLogic::tagLabel(*binderLogicTag("", "04A1", "id")), QStringLiteral("04A1"));
    EXPECT_EQ(BizTagBinderLogic::tagLabel(*binderLogicTag(nullptr, nullptr, "id")), QStringLiteral("id"));
    EXPECT_EQ(BizTagBinderLogic::tagLabel(*binderLogicTag(nullptr, nullptr, nullptr)),
              QStringLiteral("未生成编号"));
    EXPECT_EQ(BizTagBinderLogic::compactCountText(0), QStringLiteral("未绑"));
    EXPECT_EQ(BizTagBinderLogic::compactCountText(0, true), QStringLiteral("未绑定"));
    EXPECT_EQ(BizTagBinderLogic::compactCountText(3), QStringLiteral("3张"));
    EXPECT_EQ(BizTagBinderLogic::collapsedText(0), QStringLiteral("绑定标签（可选）"));
    EXPECT_EQ(BizTagBinderLogic::collapsedText(2), QStringLiteral("标签 2 个"));
    EXPECT_EQ(BizTagBinderLogic::numberText(std::nullopt), QStringLiteral("-"));
    EXPECT_EQ(BizTagBinderLogic::numberText(Decimal::parse(u"1.50")), QStringLiteral("1.5"));
}

TEST(BizTagBinderLogic, Buttons) {
    struct Case {
        const char* name;
        int tags;
        const char* kind;
        bool total;
        bool locked;
        bool printable;
        BizTagBinderButtons expected;
    };
    const Case cases[] = {
        {"no tags", 0, "STOCK", true, false, true, {true, false, false, true, false, false}},
        {"one tag: split, no recalc", 1, "STOCK", true, false, true, {true, false, true, true, true, false}},
        {"two tags: recalc, no split", 2, "STOCK", true, false, true, {true, false, false, true, true, true}},
        {"two tags without total", 2, "STOCK", false, false, true, {true, false, false, true, true, false}},
        {"two TASK tags", 2, "TASK", true, false, true, {true, false, false, true, true, false}},
        {"locked", 2, "STOCK", true, true, true, {false, false, false, true, true, false}},
        {"nothing printable", 1, "STOCK", true, false, false, {true, false, true, true, false, false}},
    };
    for (const Case& c : cases) {
        BizTagBinderController controller(binderLogicNoFetch());
        BizTagBinderOptions o;
        o.splitEnabled = true;
        o.qrCreateEnabled = true;
        o.printEnabled = true;
        o.quantityLocked = c.locked;
        o.tagStatusType = QString::fromUtf8(c.kind);
        if (c.total)
            o.totalNumber = Decimal(10);
        o.value = BizTagList{};
        for (int i = 0; i < c.tags; ++i)
            o.value->push_back(c.printable ? binderLogicTag(i == 0 ? "QR1" : "QR2", nullptr, "x")
                                           : binderLogicTag(nullptr, nullptr, nullptr));
        controller.configure(BizTagBinderLogic::config(o, {}));
        const BizTagBinderButtons b = BizTagBinderLogic::buttons(o, controller);
        EXPECT_EQ(b.split, c.expected.split) << c.name;
        EXPECT_EQ(b.splitCancels, c.expected.splitCancels) << c.name;
        EXPECT_EQ(b.splitEnabled, c.expected.splitEnabled) << c.name;
        EXPECT_EQ(b.qrCreate, c.expected.qrCreate) << c.name;
        EXPECT_EQ(b.print, c.expected.print) << c.name;
        EXPECT_EQ(b.recalculate, c.expected.recalculate) << c.name;
    }
}

TEST(BizTagBinderLogic, CaptureTurnsStaleOnAnyTargetFieldTheControllerOrTheWorkspace) {
    BizTagBinderController first(binderLogicNoFetch());
    BizTagBinderController second(binderLogicNoFetch());
    const std::vector<std::pair<const char*, std::function<void(BizTagBinderOptions&)>>> changes = {
        {"node", [](BizTagBinderOptions& o) { o.nodeId = QStringLiteral("N2"); }},
        {"task", [](BizTagBinderOptions& o) { o.taskId = QStringLiteral("T2"); }},
        {"batch", [](BizTagBinderOptions& o) { o.batchId = QStringLiteral("B2"); }},
        {"partner", [](BizTagBinderOptions& o) { o.partnerId = QStringLiteral("P2"); }},
        {"unit", [](BizTagBinderOptions& o) { o.unitId = QStringLiteral("kg"); }},
        {"shelf", [](BizTagBinderOptions& o) { o.shelfId = QStringLiteral("S2"); }},
        {"item", [](BizTagBinderOptions& o) { o.belongItemId = QStringLiteral("I2"); }},
        {"next node", [](BizTagBinderOptions& o) { o.nextNodeId = QStringLiteral("X"); }},
        {"kind", [](BizTagBinderOptions& o) { o.tagStatusType = QStringLiteral("TASK"); }},
        {"intent", [](BizTagBinderOptions& o) { o.intent = BizTagBinderIntent::readAppend; }},
    };
    for (const auto& [name, change] : changes) {
        BizTagBinderOptions options;
        options.nodeId = QStringLiteral("N1");
        const BizTagBinderController* inUse = &first;
        bool workspace = true;
        auto isCurrent = BizTagBinderLogic::capture([&] { return workspace; }, [&] { return inUse; },
                                                    [&] { return BizTagBinderTarget::of(options); });
        options.batchCode = QStringLiteral("not part of the target");
        EXPECT_TRUE(isCurrent()) << name;
        change(options);
        EXPECT_FALSE(isCurrent()) << name;
    }
    BizTagBinderOptions options;
    const BizTagBinderController* inUse = &first;
    bool workspace = true;
    auto isCurrent = BizTagBinderLogic::capture([&] { return workspace; }, [&] { return inUse; },
                                                [&] { return BizTagBinderTarget::of(options); });
    inUse = &second;
    EXPECT_FALSE(isCurrent());
    inUse = &first;
    EXPECT_TRUE(isCurrent());
    workspace = false;
    EXPECT_FALSE(isCurrent());
}

TEST(BizTagBinderLogic, DeferredRunnerQueuesActionsAndCoalescesRedraws) {
    BizTagDeferredRunner runner;
    QStringList log;
    runner.run([&] { log << QStringLiteral("changed"); });
    for (int i = 0; i < 5; ++i)
        runner.run([&] { log << QStringLiteral("redraw"); }, true);
    EXPECT_TRUE(log.isEmpty()) << "nothing runs inside the caller's stack";
    EXPECT_TRUE(runner.redrawPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("changed"), QStringLiteral("redraw")}));
    EXPECT_FALSE(runner.redrawPending());

    runner.run([&] { log << QStringLiteral("again"); }, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.last(), QStringLiteral("again"));

    bool wanted = false;
    runner.run([&] { log << QStringLiteral("unwanted"); }, false, [&] { return wanted; });
    QCoreApplication::processEvents();
    EXPECT_NE(log.last(), QStringLiteral("unwanted"));

    auto dead = std::make_unique<BizTagDeferredRunner>();
    dead->run([&] { log << QStringLiteral("dead"); });
    dead.reset();
    QCoreApplication::processEvents();
    EXPECT_NE(log.last(), QStringLiteral("dead"));
}

}  // namespace

namespace {

TEST(BizTagBinderLogic, SplitAmountsLine) {
    const auto d = [](const char* t) { return std::optional<Decimal>(Decimal::parse(QString::fromUtf8(t))); };
    EXPECT_EQ(BizTagBinderLogic::splitAmountsLine(d("10"), d("4"), false, std::nullopt, false),
              QStringLiteral("原数量 10  ·  剩余 4"));
    EXPECT_EQ(BizTagBinderLogic::splitAmountsLine(d("10"), d("0"), true, d("2.5"), false),
              QStringLiteral("原数量 10  ·  剩余 0  ·  超出 2.5"));
    EXPECT_EQ(BizTagBinderLogic::splitAmountsLine(std::nullopt, std::nullopt, false, std::nullopt, false),
              QStringLiteral("原数量 -  ·  剩余 -"));
    EXPECT_EQ(BizTagBinderLogic::splitAmountsLine(d("10"), d("0"), true, std::nullopt, true),
              QStringLiteral("原数量 10 · 剩余 0 · 超出 -"));
}

}  // namespace
