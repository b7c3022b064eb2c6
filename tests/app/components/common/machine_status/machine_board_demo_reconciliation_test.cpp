// The demo's tag reconciliation through the board controller: a run that completes after a
// few polls, paged groups of both kinds, ignore and restore, rechecks and abandonment.
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "dao/app_dio.h"
#include "demo_board_routes.h"
#include "machine_board_fakes.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QSet>

using namespace std::chrono_literals;

namespace {

struct DemoReconciliationEvent {
    QString topic;
    QString type;
    JsonObject scope;
};

class MachineBoardDemoReconciliationTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        installDemoBoardRoutes(
            server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
            [this](const QString& topic, const QString& type, const JsonObject& scope) {
                if (topic == u"tag-reconciliation")
                    published.push_back({topic, type, scope});
            },
            &owner);
        FactoryAreaVo area;
        area.id = u"T1xFa01"_qs;
        area.name = u"冲压区"_qs;
        MachineStatusController::Options options;
        options.clock = &clock;
        controller =
            std::make_unique<MachineStatusController>(true, true, std::vector<FactoryAreaVo>{area}, &events,
                                                      std::vector<MachineTypeVo>{}, dao, options);
        awaitTask(controller->loadInitial());
    }
    void TearDown() override {
        controller.reset();
        MachineStatusDaoFixture::TearDown();
    }

    // Starts a run and polls it to the end the way the page does.
    void runToCompletion() {
        awaitTask(controller->startTagReconciliation({u"T1xMg01"_qs}));
        ASSERT_TRUE(controller->state().reconciliationTask());
        EXPECT_EQ(controller->state().reconciliationTask()->status, u"RUNNING"_qs);
        // Each read moves the run on a quarter; the third completes it. The next poll waits
        // once the read before is on the board.
        const qint64 processed[] = {30, 60, 120};
        for (int poll = 0; poll < 3; ++poll) {
            EXPECT_FALSE(controller->state().isReconciliationMode()) << poll;
            clock.advance(800ms);
            ASSERT_TRUE(waitUntil([&] {
                return controller->state().reconciliationTask()->processedGroups == processed[poll];
            })) << poll;
        }
        ASSERT_TRUE(waitUntil([&] {
            return controller->state().isReconciliationMode() &&
                   !controller->state().isLoadingReconciliation();
        }));
        processEventsFor(20ms);
        EXPECT_EQ(server.requestCount(u"biz/machine-status/r_tag_reconciliation/task.ajax"_qs), 3);
    }
    qint64 count(TagReconciliationFilter filter) const {
        for (const auto& [f, n] : controller->state().reconciliationCounts()) {
            if (f == filter)
                return n;
        }
        return -1;
    }
    QString taskId() const { return controller->state().reconciliationTask()->id; }
    std::vector<TagReconciliationGroup> allGroups(TagReconciliationFilter filter, qint64 pageSize) {
        std::vector<TagReconciliationGroup> out;
        for (qint64 page = 1;; ++page) {
            auto request = dao.loadTagReconciliationGroups(filter, taskId(), page, pageSize);
            const TagReconciliationPage<TagReconciliationGroup> loaded = awaitTask(std::move(request));
            if (loaded.items.empty())
                return out;
            out.insert(out.end(), loaded.items.begin(), loaded.items.end());
            if (qint64(out.size()) >= loaded.total)
                return out;
        }
    }

    QObject owner;
    std::vector<DemoReconciliationEvent> published;
    FakeFactoryEventSource events;
    std::unique_ptr<MachineStatusController> controller;
};

}  // namespace

TEST_F(MachineBoardDemoReconciliationTest, ARunCompletesAfterThreePollsWithGroupsOfBothKindsEverywhere) {
    ASSERT_NO_FATAL_FAILURE(runToCompletion());
    const TagReconciliationTask task = *controller->state().reconciliationTask();
    EXPECT_EQ(task.status, u"COMPLETED"_qs);
    EXPECT_EQ(task.processedGroups, task.totalGroups);
    ASSERT_EQ(task.managedAreas.size(), 1u);
    EXPECT_EQ(task.managedAreas[0].name, u"一车间"_qs);
    EXPECT_GE(task.anomalyGroups, 35);
    EXPECT_LE(task.anomalyGroups, 45);

    // The counts add up to the task, and the first page is of the conflict filter.
    const qint64 conflicts = count(TagReconciliationFilter::tagConflict);
    const qint64 uncovered = count(TagReconciliationFilter::uncovered);
    EXPECT_GT(conflicts, 5);
    EXPECT_GT(uncovered, 5);
    EXPECT_EQ(count(TagReconciliationFilter::ignored), 0);
    EXPECT_EQ(conflicts + uncovered, task.anomalyGroups);
    EXPECT_EQ(qint64(controller->state().reconciliationGroups().size()), std::min<qint64>(conflicts, 30));
    for (const TagReconciliationGroup& g : controller->state().reconciliationGroups())
        EXPECT_EQ(g.anomalyType, u"TAG_CONFLICT"_qs) << g.key().toStdString();

    // Pages of 7 put together give every group once.
    QSet<QString> keys;
    std::vector<TagReconciliationGroup> all = allGroups(TagReconciliationFilter::uncovered, 7);
    const std::vector<TagReconciliationGroup> more = allGroups(TagReconciliationFilter::tagConflict, 7);
    all.insert(all.end(), more.begin(), more.end());
    for (const TagReconciliationGroup& g : all)
        keys.insert(g.key());
    EXPECT_EQ(qint64(keys.size()), task.anomalyGroups);

    // Groups lie on the large area's shelves, in the other area, and nowhere.
    int here = 0, elsewhere = 0, nowhere = 0, tagless = 0;
    for (const TagReconciliationGroup& g : all) {
        if (g.locations.empty())
            ++nowhere;
        else if (g.locations[0].factoryAreaId == u"T1xFa01"_qs)
            ++here;
        else if (g.locations[0].factoryAreaId == u"T1xFa02"_qs)
            ++elsewhere;
        tagless += g.tagCount == 0;
        EXPECT_DOUBLE_EQ(g.differenceAmount, std::abs(g.tagAmount - g.nodeAmount)) << g.key().toStdString();
        EXPECT_EQ(g.anomalyType == u"TAG_CONFLICT", g.tagAmount > g.nodeAmount) << g.key().toStdString();
    }
    EXPECT_GE(here, 20);
    EXPECT_GE(elsewhere, 2);
    EXPECT_GE(nowhere, 2);
    EXPECT_EQ(tagless, 1);

    // The canvas shows exactly the unignored groups with a shelf in the current area.
    EXPECT_EQ(int(controller->state().reconciliationCanvasGroups().size()), here);
    ASSERT_GE(published.size(), 2u);  // started, completed
    EXPECT_EQ(published.back().type, u"status.changed"_qs);
    EXPECT_EQ(published.back().scope.value(u"taskId").toString(), task.id);
}

TEST_F(MachineBoardDemoReconciliationTest, TagsArePagedAndIgnoreAndRestoreMoveAGroupBetweenFilters) {
    ASSERT_NO_FATAL_FAILURE(runToCompletion());
    const qint64 conflicts = count(TagReconciliationFilter::tagConflict);
    const TagReconciliationGroup group = controller->state().reconciliationGroups()[0];

    // The group's tags come with units and shelf names, and pages past the end are empty.
    const auto tags = awaitTask(controller->loadTagReconciliationTags(group, 1));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->total, group.tagCount);
    ASSERT_FALSE(tags->items.empty());
    EXPECT_EQ(tags->items[0].unitId, std::optional<QString>(u"T1xUn01"_qs));
    EXPECT_FALSE(tags->items[0].shelfName.value_or(QString()).isEmpty());
    EXPECT_TRUE(awaitTask(controller->loadTagReconciliationTags(group, 9))->items.empty());

    awaitTask(controller->setTagReconciliationGroupIgnored(group, true));
    EXPECT_EQ(count(TagReconciliationFilter::tagConflict), conflicts - 1);
    EXPECT_EQ(count(TagReconciliationFilter::ignored), 1);
    EXPECT_FALSE(controller->hasPendingTagReconciliationGroupMutation());
    for (const TagReconciliationGroup& g : controller->state().reconciliationCanvasGroups())
        EXPECT_NE(g.key(), group.key());
    // The server agrees: a fresh listing of the ignored filter has it, with who and when.
    awaitTask(controller->setTagReconciliationFilter(TagReconciliationFilter::ignored));
    ASSERT_EQ(controller->state().reconciliationGroups().size(), 1u);
    const TagReconciliationGroup ignored = controller->state().reconciliationGroups()[0];
    EXPECT_EQ(ignored.key(), group.key());
    EXPECT_TRUE(ignored.ignored);
    EXPECT_TRUE(ignored.ignoredUserId && ignored.ignoredTime);

    awaitTask(controller->setTagReconciliationGroupIgnored(ignored, false));
    EXPECT_TRUE(controller->state().reconciliationGroups().isEmpty());
    awaitTask(controller->refreshTagReconciliationSnapshot());
    EXPECT_EQ(count(TagReconciliationFilter::tagConflict), conflicts);
    EXPECT_EQ(count(TagReconciliationFilter::ignored), 0);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();

    // A group the task does not have is refused, and the optimistic change is undone.
    TagReconciliationGroup unknown = group;
    unknown.nodeId = u"nope"_qs;
    awaitTask(controller->setTagReconciliationFilter(TagReconciliationFilter::tagConflict));
    awaitTask(controller->setTagReconciliationGroupIgnored(unknown, true));
    EXPECT_EQ(count(TagReconciliationFilter::ignored), 0);
    EXPECT_EQ(count(TagReconciliationFilter::tagConflict), conflicts);
}

TEST_F(MachineBoardDemoReconciliationTest, RechecksSettleEveryFourthGroupAndAbandonmentEndsTheTask) {
    ASSERT_NO_FATAL_FAILURE(runToCompletion());
    const qint64 anomalies = controller->state().reconciliationTask()->anomalyGroups;
    // The fourth conflict settles on a recheck, the first does not.
    ASSERT_GE(controller->state().reconciliationGroups().size(), 4);
    const std::optional<TagReconciliationGroup> settling = controller->state().reconciliationGroups()[3];
    const std::optional<TagReconciliationGroup> staying = controller->state().reconciliationGroups()[0];
    ASSERT_TRUE(settling && staying);

    // A settled group leaves the list and the task; another comes back recomputed.
    const qint64 total = controller->state().reconciliationTotal();
    awaitTask(controller->recheckTagReconciliationGroup(*settling));
    EXPECT_EQ(controller->state().reconciliationTotal(), total - 1);
    for (const TagReconciliationGroup& g : controller->state().reconciliationGroups())
        EXPECT_NE(g.key(), settling->key());
    awaitTask(controller->recheckTagReconciliationGroup(*staying));
    const auto& listed = controller->state().reconciliationGroups();
    EXPECT_TRUE(
        std::any_of(listed.begin(), listed.end(), [&](const auto& g) { return g.key() == staying->key(); }));

    const qsizetype eventsBefore = qsizetype(published.size());
    awaitTask(controller->recheckAllTagReconciliationGroups());
    EXPECT_EQ(controller->state().reconciliationTask()->anomalyGroups, anomalies - 1);
    EXPECT_EQ(count(TagReconciliationFilter::tagConflict) + count(TagReconciliationFilter::uncovered),
              anomalies - 1);

    // Leaving the mode abandons the task on the server: nothing is left to restore.
    const QString abandoned = taskId();
    awaitTask(controller->exitTagReconciliationMode());
    EXPECT_FALSE(controller->state().isReconciliationMode());
    EXPECT_FALSE(controller->state().reconciliationTask());
    auto latest = AppDio::instance().post(u"biz/machine-status/r_tag_reconciliation/latest.ajax"_qs);
    const JsonValue envelope = awaitTask(std::move(latest)).data;
    EXPECT_TRUE(envelope[u"success"_qs].toBool());
    EXPECT_TRUE(envelope[u"result"_qs].isNull());
    processEventsFor(20ms);
    EXPECT_EQ(qsizetype(published.size()), eventsBefore + 2);  // recheck-all, abandon

    // The same task cannot be abandoned twice; the refusal says so.
    auto again = dao.abandonTagReconciliation(abandoned);
    const CommonMessage reply = awaitTask(std::move(again));
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.message, u"核对任务不存在"_qs);
}

TEST_F(MachineBoardDemoReconciliationTest, AStartWithoutAnAreaIdIsRefused) {
    awaitTask(controller->startTagReconciliation({QString()}));
    EXPECT_FALSE(controller->state().isLoadingReconciliation());
    EXPECT_FALSE(controller->state().reconciliationTask());
    EXPECT_EQ(server.requestCount(u"biz/machine-status/use_tag_reconciliation/start.do"_qs), 1);
    EXPECT_TRUE(published.empty());
}
