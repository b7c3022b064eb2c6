#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_projection.h"
#include "ai_harness/core/work_title_policy.h"

#include <gtest/gtest.h>

namespace {

WorkModelSelection workAggregateTestSelection(const char* model = "m1", const char* effort = "high") {
    return {QStringLiteral("offer"), QStringLiteral("default"), QStringLiteral("responses"),
            QString::fromUtf8(model), QString::fromUtf8(effort)};
}

WorkAggregate workAggregateTestWork(
    WorkStatus status, bool archived = false,
    std::optional<WorkModelSelection> selection = workAggregateTestSelection()) {
    WorkAggregate::Fields f;
    f.id = QStringLiteral("w1");
    f.objective = QStringLiteral("查库存");
    f.title = QStringLiteral("查库存");
    f.status = status;
    f.errorCode = QStringLiteral("turn_failed");
    f.errorMessage = QStringLiteral("AI 请求未能完成，请重试。");
    f.archived = archived;
    f.revision = 5;
    f.modelSelection = std::move(selection);
    f.providerEpoch = 3;
    return WorkAggregate::restore(std::move(f));
}

TEST(WorkAggregateTest, CreateDerivesTheTitleOrTakesTheGivenOne) {
    const auto derived =
        WorkAggregate::create(QStringLiteral("w"), QStringLiteral("\n\n  查 \t 库存\n\n第二段"));
    EXPECT_EQ(derived.title(), QStringLiteral("查 库存"));
    EXPECT_EQ(derived.status(), WorkStatus::idle);
    EXPECT_EQ(derived.revision(), 0);
    EXPECT_EQ(derived.providerEpoch(), 0);
    const auto given = WorkAggregate::create(QStringLiteral("w"), QString(), QStringLiteral("  子任务  "));
    EXPECT_EQ(given.title(), QStringLiteral("  子任务  "));
}

TEST(WorkAggregateTest, TitlePolicyDropsControlsCollapsesBlanksAndCutsAt48CodePoints) {
    EXPECT_EQ(WorkTitlePolicy::fromFirstInput(QStringLiteral("a\u0001b\u0085c\r\nd")),
              QStringLiteral("abc d"));
    EXPECT_EQ(WorkTitlePolicy::fromFirstInput(QStringLiteral(" \n \r\n\t")), QString());
    QString astral;
    for (int i = 0; i < 60; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_EQ(WorkTitlePolicy::fromFirstInput(astral).toUcs4().size(), 48);
}

// Which operations each status accepts, and with which rejection message otherwise.
TEST(WorkAggregateTest, TransitionTable) {
    struct Case {
        WorkStatus status;
        bool archived;
        const char* start;  // nullptr: accepted
        bool finishAccepted;
        bool selectAccepted;
    };
    const char* active = "当前 Work 已有正在处理的请求。";
    const char* final = "终态 Work 不能继续输入。";
    const Case cases[] = {
        {WorkStatus::idle, false, nullptr, false, true},
        {WorkStatus::running, false, active, true, false},
        {WorkStatus::running, true, active, true, false},
        {WorkStatus::resultReady, false, nullptr, false, true},
        {WorkStatus::waitingForUser, false, nullptr, false, true},
        {WorkStatus::attentionRequired, false, nullptr, false, true},
        {WorkStatus::attentionRequired, true, final, false, false},
        {WorkStatus::completed, false, final, false, false},
        {WorkStatus::cancelled, false, final, false, false},
        {WorkStatus::failed, false, final, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(workStatuses().name(c.status).toStdString() + (c.archived ? " archived" : ""));
        const auto work = workAggregateTestWork(c.status, c.archived);
        const auto start = work.startTurnMetadata();
        if (c.start) {
            ASSERT_FALSE(start.isAccepted());
            EXPECT_EQ(start.rejection()->message, QString::fromUtf8(c.start));
            EXPECT_EQ(start.aggregate().fields(), work.fields());
        } else {
            ASSERT_TRUE(start.isAccepted());
            EXPECT_EQ(start.aggregate().status(), WorkStatus::running);
            EXPECT_FALSE(start.aggregate().errorCode());
            EXPECT_FALSE(start.aggregate().errorMessage());
            EXPECT_EQ(start.aggregate().revision(), 6);
        }
        const std::pair<WorkTransitionResult, WorkStatus> finishes[] = {
            {work.resultReady(), WorkStatus::resultReady},
            {work.waitingForUser(), WorkStatus::waitingForUser},
            {work.requireAttention(QStringLiteral("x"), QStringLiteral("y")), WorkStatus::attentionRequired},
            {work.stopTurn(true), WorkStatus::resultReady},
            {work.stopTurn(false), WorkStatus::idle},
        };
        for (const auto& [result, status] : finishes) {
            EXPECT_EQ(result.isAccepted(), c.finishAccepted);
            if (c.finishAccepted) {
                EXPECT_EQ(result.aggregate().status(), status);
                EXPECT_EQ(result.aggregate().revision(), 6);
            }
        }
        EXPECT_EQ(work.selectModel(workAggregateTestSelection("m2")).isAccepted(), c.selectAccepted);
    }
}

TEST(WorkAggregateTest, RejectionMessagesOfTheRunningOnlyOperations) {
    const auto idle = workAggregateTestWork(WorkStatus::idle);
    EXPECT_EQ(idle.resultReady().rejection()->message, QStringLiteral("只有正在处理的 Work 可以接纳结果。"));
    EXPECT_EQ(idle.requireAttention({}, {}).rejection()->message,
              QStringLiteral("只有正在处理的 Work 可以记录轮次失败。"));
    EXPECT_EQ(idle.stopTurn(true).rejection()->message, QStringLiteral("只有正在执行的任务可以停止本轮。"));
    const auto running = workAggregateTestWork(WorkStatus::running);
    EXPECT_EQ(running.selectModel(workAggregateTestSelection()).rejection()->message,
              QStringLiteral("只能在回合之间修改模型。"));
    const auto attention =
        running.requireAttention(QStringLiteral("provider_timeout"), QStringLiteral("超时"));
    EXPECT_EQ(attention.aggregate().errorCode(), QStringLiteral("provider_timeout"));
    EXPECT_EQ(attention.aggregate().errorMessage(), QStringLiteral("超时"));
    EXPECT_EQ(running.stopTurn(true).aggregate().errorCode(), std::nullopt);
}

TEST(WorkAggregateTest, ModelSelectionBumpsTheEpochOnlyForAnotherProviderIdentity) {
    const auto work = workAggregateTestWork(WorkStatus::waitingForUser);
    const auto same = work.selectModel(workAggregateTestSelection());
    ASSERT_TRUE(same.isAccepted());
    EXPECT_EQ(same.aggregate().revision(), 5);
    EXPECT_EQ(same.aggregate().providerEpoch(), 3);

    const auto effort = work.selectModel(workAggregateTestSelection("m1", "low"));
    EXPECT_EQ(effort.aggregate().revision(), 6);
    EXPECT_EQ(effort.aggregate().providerEpoch(), 3);
    EXPECT_EQ(effort.aggregate().errorCode(), work.errorCode());

    const auto model = work.selectModel(workAggregateTestSelection("m2"));
    EXPECT_EQ(model.aggregate().revision(), 6);
    EXPECT_EQ(model.aggregate().providerEpoch(), 4);

    const auto none = workAggregateTestWork(WorkStatus::idle, false, std::nullopt);
    EXPECT_EQ(none.selectModel(workAggregateTestSelection()).aggregate().providerEpoch(), 4);
}

TEST(WorkAggregateTest, Rename) {
    const auto work = workAggregateTestWork(WorkStatus::running);
    for (const char* blank : {"   ", "\n\r\n"}) {
        const auto result = work.rename(QString::fromUtf8(blank));
        ASSERT_FALSE(result.isAccepted());
        EXPECT_EQ(result.rejection()->code, WorkRejectionCode::invalidTitle);
        EXPECT_EQ(result.rejection()->message, QStringLiteral("请输入任务标题。"));
    }
    const auto long60 = work.rename(QString(60, u'题'));
    EXPECT_EQ(long60.aggregate().title(), QString(48, u'题'));
    EXPECT_EQ(long60.aggregate().revision(), 6);
    EXPECT_EQ(long60.aggregate().status(), WorkStatus::running);
    EXPECT_EQ(work.rename(QStringLiteral(" 查库存 ")).aggregate().revision(), 5);
}

TEST(WorkAggregateTest, EpochRenewalAndCorruptionAlwaysApply) {
    const auto failed = workAggregateTestWork(WorkStatus::failed);
    const auto renewed = failed.renewProviderEpoch();
    EXPECT_EQ(renewed.providerEpoch(), 4);
    EXPECT_EQ(renewed.revision(), 6);
    for (WorkStatus status : {WorkStatus::running, WorkStatus::completed, WorkStatus::idle}) {
        const auto corrupt = workAggregateTestWork(status).localStateCorrupt();
        EXPECT_EQ(corrupt.status(), WorkStatus::failed);
        EXPECT_TRUE(corrupt.archived());
        EXPECT_EQ(corrupt.revision(), 6);
        EXPECT_EQ(corrupt.providerEpoch(), 3);
        EXPECT_EQ(corrupt.errorCode(), QStringLiteral("local_state_corrupt"));
        EXPECT_EQ(corrupt.errorMessage(), QStringLiteral("此 Work 的本地历史无法安全恢复。"));
    }
}

TEST(WorkAggregateTest, ProjectionWithoutTurnsCarriesTheWorkError) {
    const auto projection = workAggregateTestWork(WorkStatus::attentionRequired).toProjection();
    EXPECT_EQ(projection.id(), QStringLiteral("w1"));
    EXPECT_EQ(projection.objective(), QStringLiteral("查库存"));
    EXPECT_EQ(projection.errorCode(), QStringLiteral("turn_failed"));
    EXPECT_EQ(projection.workErrorCode(), QStringLiteral("turn_failed"));
    EXPECT_EQ(projection.contextGeneration(), 0);
    EXPECT_FALSE(projection.transportPhase());
}

TEST(WorkAggregateTest, EnumerationNamesInDeclarationOrder) {
    QStringList names;
    for (const auto& e : workStatuses().entries())
        names << e.name;
    EXPECT_EQ(names, (QStringList{"idle", "running", "resultReady", "waitingForUser", "attentionRequired",
                                  "completed", "cancelled", "failed"}));
    names.clear();
    for (const auto& e : workTurnStatuses().entries())
        names << e.name;
    EXPECT_EQ(names, (QStringList{"running", "succeeded", "waitingForUser", "failed", "stopped", "cancelled",
                                  "outcomeUnknown"}));
}

}  // namespace
