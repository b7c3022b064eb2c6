#include "components/desktop/product/forms/form_part/select_tasks_matcher.h"

#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TaskVo> matcherTask(const char* id) {
    auto task = std::make_shared<TaskVo>();
    task->id = QString::fromUtf8(id);
    return task;
}

std::optional<QString> matcherId(const char* id) {
    return id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt;
}

// What an announcement says: "-" none, "lapse", or the task id.
QString matcherSays(const std::optional<SelectTasksMatcher::Announcement>& a) {
    if (!a)
        return QStringLiteral("-");
    return a->task ? *a->task->id : QStringLiteral("lapse");
}

TEST(SelectTasksMatcherTest, AFoundOrLapsedTaskIsAnnouncedOncePerId) {
    SelectTasksMatcher matcher;
    const SelectTasksMatcher::TaskList tasks{matcherTask("T1"), matcherTask("T2")};
    EXPECT_EQ(matcherSays(matcher.loaded(tasks, matcherId("T2"))), QStringLiteral("T2"));
    EXPECT_EQ(*matcher.selected()->id, QStringLiteral("T2"));
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId("T2"))), QStringLiteral("-"));
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId("T1"))), QStringLiteral("T1"));
    // A held id the node does not list lapses once.
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId("GONE"))), QStringLiteral("lapse"));
    EXPECT_FALSE(matcher.selected());
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId("GONE"))), QStringLiteral("-"));
    // Holding nothing announces nothing.
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(std::nullopt)), QStringLiteral("-"));
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId(""))), QStringLiteral("-"));
    // After the lapse, a found task is news again.
    EXPECT_EQ(matcherSays(matcher.heldTaskChanged(matcherId("T1"))), QStringLiteral("T1"));
}

TEST(SelectTasksMatcherTest, DeferredAnnouncementsOnlyWhileTheSelectionFits) {
    SelectTasksMatcher matcher;
    const auto found = matcher.loaded({matcherTask("T1"), matcherTask("T2")}, matcherId("T1"));
    ASSERT_TRUE(found);
    EXPECT_TRUE(matcher.stillMatches(*found));
    matcher.pick(matcherTask("T2"));  // the user picks before the frame ends
    EXPECT_FALSE(matcher.stillMatches(*found));
    EXPECT_FALSE(matcher.stillMatches(SelectTasksMatcher::Announcement{}));
    matcher.rematchSilently(matcherId("MISSING"));
    EXPECT_TRUE(matcher.stillMatches(SelectTasksMatcher::Announcement{}));
}

TEST(SelectTasksMatcherTest, PlaceholderAndResetStartOver) {
    SelectTasksMatcher matcher;
    EXPECT_EQ(matcher.placeholder(), QStringLiteral("当前暂无工单"));
    matcher.loaded({matcherTask("T1"), matcherTask("T2"), matcherTask("T3")}, std::nullopt);
    EXPECT_EQ(matcher.placeholder(), QStringLiteral("请选择工单（共3项）"));
    matcher.loaded(matcher.tasks(), matcherId("T3"));
    matcher.reset();
    EXPECT_TRUE(matcher.tasks().empty());
    EXPECT_FALSE(matcher.selected());
    // The last announced id was forgotten: the same task is announced again.
    EXPECT_EQ(matcherSays(matcher.loaded({matcherTask("T3")}, matcherId("T3"))), QStringLiteral("T3"));
}

TEST(SelectTasksMatcherTest, BatchLinkOnlyForAnotherTargetWithExactlyOneRelation) {
    auto stock = [](const char* json) {
        return StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
    };
    const StockVo one = stock(R"({"childRelationList":[{"id":"r1"}]})");
    const StockVo two = stock(R"({"childRelationList":[{"id":"r1"},{"id":"r2"}]})");
    EXPECT_TRUE(shouldOfferBatchLink(matcherId("NEXT"), matcherId("N"), one));
    EXPECT_FALSE(shouldOfferBatchLink(matcherId("N"), matcherId("N"), one));
    EXPECT_FALSE(shouldOfferBatchLink(std::nullopt, matcherId("N"), one));
    EXPECT_FALSE(shouldOfferBatchLink(matcherId("NEXT"), matcherId("N"), two));
    EXPECT_FALSE(shouldOfferBatchLink(matcherId("NEXT"), matcherId("N"), stock("{}")));
    EXPECT_EQ(submitWithoutTaskText(2),
              QStringLiteral("当前有 2 个可选派工单。\n继续保存将不会更新派工单进度。"));
}

}  // namespace
