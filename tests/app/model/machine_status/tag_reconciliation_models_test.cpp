#include "model/machine_status/tag_reconciliation_models.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

JsonObject reconciliationJson(const char* text) {
    return JsonReader::parse(QByteArray(text)).toObject();
}

TEST(TagReconciliationModels, IgnoredFromFlagOrTime) {
    const auto ignoredByTime = TagReconciliationGroup::fromJson(
        reconciliationJson(R"({"ignored":false,"ignoredTime":"not a date"})"));
    EXPECT_TRUE(ignoredByTime.ignored);
    EXPECT_FALSE(ignoredByTime.ignoredTime);
    const auto ignoredByFlag = TagReconciliationGroup::fromJson(reconciliationJson(R"({"ignored":true})"));
    EXPECT_TRUE(ignoredByFlag.ignored);
    EXPECT_FALSE(TagReconciliationGroup::fromJson(reconciliationJson(R"({"ignored":"true"})")).ignored);
    const auto restored = ignoredByFlag.copyWith(false, true);
    EXPECT_FALSE(restored.ignored);
    EXPECT_FALSE(restored.ignoredUserId || restored.ignoredTime);
}

TEST(TagReconciliationModels, LenientNumbers) {
    struct Case {
        const char* json;
        double amount;
        qint64 count;
    };
    const Case cases[] = {
        {R"({"nodeAmount":"12.5","tagCount":3.9})", 12.5, 3},
        {R"({"nodeAmount":"abc","tagCount":"3.9"})", 0, 0},
        {R"({"nodeAmount":null,"tagCount":"7"})", 0, 7},
        {R"({})", 0, 0},
    };
    for (const Case& c : cases) {
        const auto group = TagReconciliationGroup::fromJson(reconciliationJson(c.json));
        EXPECT_EQ(group.nodeAmount, c.amount) << c.json;
        EXPECT_EQ(group.tagCount, c.count) << c.json;
    }
}

TEST(TagReconciliationModels, LocationsKeepOnlyObjects) {
    EXPECT_TRUE(
        TagReconciliationGroup::fromJson(reconciliationJson(R"({"locations":null})")).locations.empty());
    EXPECT_TRUE(
        TagReconciliationGroup::fromJson(reconciliationJson(R"({"locations":["a"]})")).locations.empty());
    const auto group = TagReconciliationGroup::fromJson(reconciliationJson(
        R"({"locations":[{"shelfId":"S1","amount":2},"x",{"shelfId":"S2","tagCount":"4"}]})"));
    ASSERT_EQ(group.locations.size(), 2u);
    EXPECT_EQ(group.locations[0].shelfId, QStringLiteral("S1"));
    EXPECT_EQ(group.locations[1].tagCount, 4);
    EXPECT_FALSE(group.locations[1].factoryAreaId);
}

TEST(TagReconciliationModels, TaskProgressAndTime) {
    const auto completed =
        TagReconciliationTask::fromJson(reconciliationJson(R"({"status":"COMPLETED","totalGroups":0})"));
    EXPECT_EQ(completed.progress(), 1.0);
    EXPECT_TRUE(completed.isCompleted());
    EXPECT_EQ(TagReconciliationTask::fromJson(reconciliationJson(R"({"status":"RUNNING"})")).progress(), 0.0);
    const auto over = TagReconciliationTask::fromJson(reconciliationJson(
        R"({"status":"RUNNING","totalGroups":4,"processedGroups":9,"startTime":"2024-05-01 08:30:00"})"));
    EXPECT_EQ(over.progress(), 1.0);
    ASSERT_TRUE(over.time);
    EXPECT_EQ(over.time->hour(), 8);
    EXPECT_FALSE(TagReconciliationTask::fromJson(reconciliationJson("{}")).time);
    const auto finished = TagReconciliationTask::fromJson(reconciliationJson(
        R"({"startTime":"2024-05-01T08:00:00","finishTime":"2024-05-01T09:00:00","managedAreas":[{"id":"A1","name":"一区"},1]})"));
    EXPECT_EQ(finished.time->hour(), 9);
    ASSERT_EQ(finished.managedAreas.size(), 1u);
    EXPECT_EQ(finished.managedAreas[0].name, QStringLiteral("一区"));
}

TEST(TagReconciliationModels, KeysPartNamesAndFilters) {
    const auto group = TagReconciliationGroup::fromJson(reconciliationJson(
        R"({"nodeId":"N1","batchId":" B1 ","partName":"  轴  ","anomalyType":"UNCOVERED"})"));
    EXPECT_EQ(group.key(), QStringLiteral("N1:: B1 "));
    EXPECT_EQ(group.reconciliationKey(), QStringLiteral("N1::B1"));
    EXPECT_EQ(group.displayPartName(), QStringLiteral("轴"));
    EXPECT_TRUE(group.hasFilter(TagReconciliationFilter::uncovered));
    EXPECT_FALSE(group.hasFilter(TagReconciliationFilter::tagConflict));
    EXPECT_FALSE(group.hasFilter(TagReconciliationFilter::ignored));
    EXPECT_FALSE(group.copyWith(true, false).hasFilter(TagReconciliationFilter::uncovered));

    const auto purchase = TagReconciliationGroup::fromJson(reconciliationJson(
        R"({"nodeId":"N2","batchId":"B","defaultBatch":true,"nodeType":"Purchase","partName":"轴"})"));
    EXPECT_EQ(purchase.reconciliationKey(), QStringLiteral("N2::"));
    EXPECT_FALSE(purchase.displayPartName());
}

}  // namespace
