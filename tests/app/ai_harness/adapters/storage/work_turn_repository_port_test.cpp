#include "ai_harness/adapters/storage/in_memory_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// The same behaviour asked of both stores where their operations overlap.

namespace {

const QDateTime kPortStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

QString portAssistantItem(const QString& text) {
    return QStringLiteral(
               R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"%1"}]})")
        .arg(text);
}

class PortStore {
public:
    virtual ~PortStore() = default;
    virtual WorkTurnRepositoryPort& repository() = 0;
    // The store's own words for a turn start on a busy work.
    virtual QString busyWorkMessage() const = 0;
    virtual QString notRunningMessage() const = 0;
    virtual QString itemOwnerMessage() const = 0;
    virtual QString finalItemMessage() const = 0;
};

class SqlitePortStore final : public PortStore {
public:
    SqlitePortStore() {
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t"));
    }
    ~SqlitePortStore() override { awaitTask(_repository->close()); }
    WorkTurnRepositoryPort& repository() override { return *_repository; }
    QString busyWorkMessage() const override { return QStringLiteral("Work cannot accept another turn"); }
    QString notRunningMessage() const override {
        return QStringLiteral("Turn is not running or does not exist");
    }
    QString itemOwnerMessage() const override {
        return QStringLiteral("Turn is not running or does not exist");
    }
    QString finalItemMessage() const override {
        return QStringLiteral("Final response must locate the last complete item");
    }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
};

class InMemoryPortStore final : public PortStore {
public:
    WorkTurnRepositoryPort& repository() override { return _repository; }
    QString busyWorkMessage() const override { return QStringLiteral("Work cannot accept input"); }
    QString notRunningMessage() const override { return QStringLiteral("Turn is not running"); }
    QString itemOwnerMessage() const override { return QStringLiteral("Turn item owner is unavailable"); }
    QString finalItemMessage() const override {
        return QStringLiteral("Final response must locate the last assistant item");
    }

private:
    InMemoryWorkRepository _repository;
};

template <class T>
class WorkTurnRepositoryPortTest : public ::testing::Test {
protected:
    WorkTurnRepositoryPort& repo() { return _store.repository(); }

    WorkInputAdmission newTurn(const QString& submission, const QString& turn, bool createWork = false) {
        WorkInputAdmission a;
        a.submissionId = submission;
        a.workId = QStringLiteral("w1");
        a.turnId = turn;
        a.userMessage = QStringLiteral("统计本周产量");
        a.admittedAt = kPortStart;
        if (createWork)
            a.newWork = WorkAggregate::create(QStringLiteral("w1"), a.userMessage);
        return a;
    }
    WorkInputAdmission runningInput(const QString& submission, const QString& turn) {
        WorkInputAdmission a = newTurn(submission, turn);
        a.mode = WorkInputAdmissionMode::currentTurn;
        a.userMessage = QStringLiteral("只看一车间");
        return a;
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    void finishOk(const QString& turn, const QString& finalItem) {
        WorkTurnFinish finish;
        finish.finalItemId = finalItem;
        finish.workStatus = WorkStatus::resultReady;
        awaitTask(repo().finishTurn("w1", turn, WorkTurnStatus::succeeded, kPortStart.addSecs(60), finish));
    }

    T _store;
};

using PortStores = ::testing::Types<SqlitePortStore, InMemoryPortStore>;
TYPED_TEST_SUITE(WorkTurnRepositoryPortTest, PortStores);

}  // namespace

TYPED_TEST(WorkTurnRepositoryPortTest, AdmissionStartsATurnOncePerSubmission) {
    int guardCalls = 0;
    WorkInputAdmission first = this->newTurn("s1", "turn-1", true);
    first.guard = [&guardCalls] { ++guardCalls; };
    const WorkAdmissionReceipt receipt = awaitTask(this->repo().admitInput(first));
    EXPECT_EQ(receipt, (WorkAdmissionReceipt{"s1", "w1", "turn-1", "turn-1"}));
    EXPECT_EQ(guardCalls, 2);
    const std::optional<WorkAggregate> work = awaitTask(this->repo().loadAgentWork("w1"));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->status(), WorkStatus::running);
    EXPECT_EQ(work->revision(), 1);

    // A repeated submission id answers with the first receipt, whatever it names now.
    WorkInputAdmission repeat = this->newTurn("s1", "turn-9");
    repeat.workId = QStringLiteral("w7");
    repeat.guard = [&guardCalls] { ++guardCalls; };
    EXPECT_EQ(awaitTask(this->repo().admitInput(repeat)), receipt);
    EXPECT_EQ(guardCalls, 2);
    EXPECT_EQ(awaitTask(this->repo().loadAdmissionReceipt("s1")),
              std::optional<WorkAdmissionReceipt>(receipt));
    EXPECT_FALSE(awaitTask(this->repo().loadAdmissionReceipt("s2")));

    // A running work takes no second turn.
    EXPECT_EQ(this->errorOf([&] { awaitTask(this->repo().admitInput(this->newTurn("s2", "turn-2"))); }),
              this->_store.busyWorkMessage());
    EXPECT_EQ(this->errorOf([&] {
        WorkInputAdmission missing = this->newTurn("s3", "turn-1");
        missing.workId = QStringLiteral("nowhere");
        awaitTask(this->repo().admitInput(missing));
    }),
              u"Work does not exist");
}

TYPED_TEST(WorkTurnRepositoryPortTest, ARefusingGuardLeavesNoTraceOfTheWork) {
    WorkInputAdmission admission = this->newTurn("s1", "turn-1", true);
    int calls = 0;
    // Refuses at its second call, after every write.
    admission.guard = [&calls] {
        if (++calls == 2)
            throw StateError(QStringLiteral("context changed"));
    };
    EXPECT_EQ(this->errorOf([&] { awaitTask(this->repo().admitInput(admission)); }), u"context changed");
    EXPECT_FALSE(awaitTask(this->repo().loadAgentWork("w1")));
    EXPECT_FALSE(awaitTask(this->repo().loadAdmissionReceipt("s1")));
    // The same submission can go through afterwards.
    admission.guard = {};
    EXPECT_EQ(awaitTask(this->repo().admitInput(admission)).turnId, u"turn-1");
}

TYPED_TEST(WorkTurnRepositoryPortTest, ItemsTakeTheTurnsNextReplaySequence) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    const QStringList ids{"r1", "f1", "m1"};
    const QStringList json{R"({"type":"reasoning"})", R"({"type":"function_call","call_id":"c1"})",
                           portAssistantItem("本周产量 1200 件")};
    for (int i = 0; i < ids.size(); ++i) {
        const WorkTurnItemProjection item = awaitTask(this->repo().appendCompletedTurnItem(
            "w1", "turn-1", ids[i], json[i], kPortStart.addSecs(i), std::chrono::milliseconds(1500)));
        EXPECT_EQ(item.replaySequence(), i + 1);
    }
    const QList<WorkTurnItemProjection> items =
        awaitTask(this->repo().loadTurnItemsForReplay("w1", "turn-1"));
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].id(), ids[i]);
        EXPECT_EQ(items[i].itemJson(), json[i]);
        EXPECT_EQ(items[i].completedAt(), kPortStart.addSecs(i));
        EXPECT_EQ(items[i].reasoningDuration(), std::chrono::milliseconds(1500));
    }
    EXPECT_TRUE(awaitTask(this->repo().loadTurnItemsForReplay("w1", "unknown")).isEmpty());
    // The same item id cannot be stored twice in a turn.
    EXPECT_ANY_THROW(
        awaitTask(this->repo().appendCompletedTurnItem("w1", "turn-1", "m1", json[2], kPortStart)));

    this->finishOk("turn-1", "m1");
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(this->repo().appendCompletedTurnItem("w1", "turn-1", "late", json[0], kPortStart));
    }),
              this->_store.itemOwnerMessage());
}

TYPED_TEST(WorkTurnRepositoryPortTest, FinishingNeedsTheLastAssistantItemAndEndsTheTurnOnce) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "m1", portAssistantItem("完成"), kPortStart));
    awaitTask(this->repo().appendCompletedTurnItem(
        "w1", "turn-1", "retry", R"({"type":"harness_provider_timeout_retry"})", kPortStart));
    struct Case {
        const char* name;
        WorkTurnStatus status;
        std::optional<WorkStatus> workStatus;
        std::optional<QString> finalItem;
        bool argumentError;
    };
    const Case refused[] = {
        {"still running", WorkTurnStatus::running, WorkStatus::running, std::nullopt, true},
        {"wrong work status", WorkTurnStatus::succeeded, WorkStatus::attentionRequired, QStringLiteral("m1"),
         true},
    };
    for (const Case& c : refused) {
        WorkTurnFinish finish;
        finish.workStatus = c.workStatus;
        finish.finalItemId = c.finalItem;
        EXPECT_THROW(awaitTask(this->repo().finishTurn("w1", "turn-1", c.status, kPortStart, finish)),
                     ArgumentError)
            << c.name;
    }
    // An item after the answer other than a timeout retry makes the answer stale.
    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "r2", R"({"type":"reasoning"})", kPortStart));
    EXPECT_EQ(this->errorOf([&] { this->finishOk("turn-1", "m1"); }), this->_store.finalItemMessage());

    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "m2", portAssistantItem("最终"), kPortStart));
    this->finishOk("turn-1", "m2");
    const std::optional<WorkAggregate> work = awaitTask(this->repo().loadAgentWork("w1"));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->status(), WorkStatus::resultReady);
    EXPECT_EQ(work->revision(), 2);
    EXPECT_EQ(this->errorOf([&] { this->finishOk("turn-1", "m2"); }), this->_store.notRunningMessage());

    // The resting work takes its next turn.
    EXPECT_EQ(awaitTask(this->repo().admitInput(this->newTurn("s2", "turn-2"))).turnId, u"turn-2");
}

TYPED_TEST(WorkTurnRepositoryPortTest, RunningInputsMustBeDeliveredBeforeASuccess) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    const WorkAdmissionReceipt receipt =
        awaitTask(this->repo().admitInput(this->runningInput("s2", "turn-1")));
    EXPECT_EQ(receipt, (WorkAdmissionReceipt{"s2", "w1", "turn-1", "input:s2"}));
    EXPECT_EQ(this->errorOf([&] { awaitTask(this->repo().admitInput(this->runningInput("s3", "turn-x"))); }),
              u"Active input turn is stale");
    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "m1", portAssistantItem("好"), kPortStart));
    EXPECT_EQ(this->errorOf([&] { this->finishOk("turn-1", "m1"); }), u"Turn has undelivered inputs");

    WorkTurnFinish stop;
    stop.workStatus = WorkStatus::idle;
    awaitTask(this->repo().finishTurn("w1", "turn-1", WorkTurnStatus::stopped, kPortStart.addSecs(5), stop));
    EXPECT_EQ(awaitTask(this->repo().loadAgentWork("w1"))->status(), WorkStatus::idle);
}

TYPED_TEST(WorkTurnRepositoryPortTest, MetadataUpdatesReplaceTheWork) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    WorkAggregate::Fields fields = awaitTask(this->repo().loadAgentWork("w1"))->fields();
    fields.title = QStringLiteral("产量统计");
    fields.status = WorkStatus::completed;
    fields.revision = 0;  // a lower revision still replaces the stored one
    fields.modelSelection = WorkModelSelection{"offer", "conn", "openai", "gpt", "high"};
    awaitTask(this->repo().updateWorkMetadata(WorkAggregate::restore(fields)));
    EXPECT_EQ(awaitTask(this->repo().loadAgentWork("w1"))->fields(), fields);
    fields.id = QStringLiteral("ghost");
    EXPECT_THROW(awaitTask(this->repo().updateWorkMetadata(WorkAggregate::restore(fields))), StateError);
}

TYPED_TEST(WorkTurnRepositoryPortTest, RunningInputsAreBoundOnceAndCompletedByTheirRequest) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "r1", R"({"type":"reasoning"})", kPortStart));
    // Nothing pending: nothing bound, but a turn that is not the running one is refused even then.
    EXPECT_TRUE(
        awaitTask(this->repo().bindPendingInputs(kPortStart, "turn-1/request/1", "turn-1", "w1")).isEmpty());
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(this->repo().bindPendingInputs(kPortStart, "turn-x/request/1", "turn-x", "w1"));
    }),
              u"Active input turn is stale");

    awaitTask(this->repo().admitInput(this->runningInput("s2", "turn-1")));
    awaitTask(this->repo().admitInput(this->runningInput("s3", "turn-1")));
    const QDateTime boundAt = kPortStart.addSecs(30);
    const QList<AcceptedWorkInput> bound =
        awaitTask(this->repo().bindPendingInputs(boundAt, "turn-1/request/2", "turn-1", "w1"));
    ASSERT_EQ(bound.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bound[i].inputId, i == 0 ? u"input:s2" : u"input:s3");
        EXPECT_EQ(bound[i].acceptSequence, i + 1);
        EXPECT_EQ(bound[i].state, WorkInputDeliveryState::bound);
        EXPECT_EQ(bound[i].requestId, std::optional<QString>("turn-1/request/2"));
        EXPECT_EQ(bound[i].replaySequence, std::optional<qint64>(i + 2));  // after the reasoning item
    }
    // Each bound input is a user item of the turn at its replay sequence.
    const QList<WorkTurnItemProjection> items =
        awaitTask(this->repo().loadTurnItemsForReplay("w1", "turn-1"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].id(), u"input:s2");
    EXPECT_EQ(items[1].itemJson(), JsonWriter::write(bound[0].providerItem()));
    EXPECT_EQ(items[2].completedAt(), boundAt);

    // A later request binds only what arrived since.
    awaitTask(this->repo().admitInput(this->runningInput("s4", "turn-1")));
    const QList<AcceptedWorkInput> next =
        awaitTask(this->repo().bindPendingInputs(boundAt, "turn-1/request/3", "turn-1", "w1"));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].inputId, u"input:s4");
    EXPECT_EQ(next[0].replaySequence, std::optional<qint64>(4));

    awaitTask(this->repo().completeInputRequest("turn-1/request/2", "resp-2", "turn-1", "w1"));
    awaitTask(this->repo().completeInputRequest("turn-1/request/9", "resp-9", "turn-1", "w1"));
    const QList<AcceptedWorkInput> all = awaitTask(this->repo().loadAcceptedInputs("turn-1", "w1"));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].state, WorkInputDeliveryState::completed);
    EXPECT_EQ(all[0].responseId, std::optional<QString>("resp-2"));
    EXPECT_EQ(all[1].state, WorkInputDeliveryState::completed);
    EXPECT_EQ(all[2].state, WorkInputDeliveryState::bound);
    EXPECT_FALSE(all[2].responseId);
    EXPECT_EQ(all[2].input.text(), u"只看一车间");
    // A completed input is not completed again by another response.
    awaitTask(this->repo().completeInputRequest("turn-1/request/2", "resp-x", "turn-1", "w1"));
    EXPECT_EQ(awaitTask(this->repo().loadAcceptedInputs("turn-1", "w1"))[0].responseId,
              std::optional<QString>("resp-2"));
}

namespace {

ProviderResponseUsageProjection portUsage(const QString& responseId, qint64 sequence, qint64 input,
                                          qint64 output) {
    ProviderResponseUsageProjection u;
    u.provider = QStringLiteral("openai");
    u.responseId = responseId;
    u.responseSequence = sequence;
    u.offeringId = QStringLiteral("offer");
    u.connectionId = QStringLiteral("default");
    u.adapter = QStringLiteral("responses");
    u.model = QStringLiteral("gpt");
    u.elapsedMilliseconds = 900;
    u.inputTokens = input;
    u.outputTokens = output;
    u.totalTokens = input + output;
    return u;
}

}  // namespace

TYPED_TEST(WorkTurnRepositoryPortTest, AProviderResponseIsCountedOnce) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    const ProviderResponseUsageProjection first = portUsage("resp-1", 1, 100, 20);
    EXPECT_EQ(awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", first)), first);
    // A repeat, even under another sequence, gives the stored record.
    ProviderResponseUsageProjection again = first;
    again.responseSequence = 5;
    again.elapsedMilliseconds = 1;
    EXPECT_EQ(awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", again)), first);

    // Another model for the same response, or another response on a taken sequence: refused.
    ProviderResponseUsageProjection otherModel = first;
    otherModel.model = QStringLiteral("gpt-mini");
    EXPECT_THROW(awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", otherModel)),
                 ProviderResponseUsageConflict);
    EXPECT_THROW(awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1",
                                                                             portUsage("resp-2", 1, 1, 1))),
                 ProviderResponseUsageConflict);

    // Other counts for the same response: nobody knows which are right, so none are kept.
    const ProviderResponseUsageProjection voided = awaitTask(
        this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", portUsage("resp-1", 7, 100, 21)));
    EXPECT_EQ(voided.responseSequence, 1);
    EXPECT_FALSE(voided.inputTokens);
    EXPECT_FALSE(voided.outputTokens);
    EXPECT_FALSE(voided.elapsedMilliseconds);
    // The first counts again disagree with the voided record.
    EXPECT_FALSE(
        awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", first)).inputTokens);

    awaitTask(
        this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", portUsage("resp-2", 2, 50, 5)));
    awaitTask(
        this->repo().appendCompletedTurnItem("w1", "turn-1", "m1", portAssistantItem("完成"), kPortStart));
    this->finishOk("turn-1", "m1");
    // A finished turn takes no new response, but still answers a repeat.
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(
            this->repo().recordCompletedProviderResponseUsage("w1", "turn-1", portUsage("resp-3", 3, 1, 1)));
    }),
              u"Provider response usage requires a running turn");
    EXPECT_EQ(awaitTask(this->repo().recordCompletedProviderResponseUsage("w1", "turn-1",
                                                                          portUsage("resp-2", 2, 50, 5)))
                  .inputTokens,
              std::optional<qint64>(50));
    EXPECT_EQ(this->errorOf([&] {
        awaitTask(
            this->repo().recordCompletedProviderResponseUsage("w1", "turn-9", portUsage("resp-3", 3, 1, 1)));
    }),
              u"Provider response usage requires a running turn");
}

TYPED_TEST(WorkTurnRepositoryPortTest, TheProjectionShowsEveryTurnWithItsItemsAndInputs) {
    EXPECT_FALSE(awaitTask(this->repo().loadWorkProjection("w1")));
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    awaitTask(this->repo().appendCompletedTurnItem("w1", "turn-1", "m1", portAssistantItem("一车间 800 件"),
                                                   kPortStart));
    this->finishOk("turn-1", "m1");
    awaitTask(this->repo().admitInput(this->newTurn("s2", "turn-2")));
    awaitTask(this->repo().admitInput(this->runningInput("s3", "turn-2")));
    const std::optional<WorkProjection> projection = awaitTask(this->repo().loadWorkProjection("w1"));
    ASSERT_TRUE(projection);
    EXPECT_EQ(projection->status(), WorkStatus::running);
    ASSERT_EQ(projection->turns().size(), 2);
    const WorkTurnProjection& first = projection->turns()[0];
    EXPECT_EQ(first.status(), WorkTurnStatus::succeeded);
    ASSERT_TRUE(first.finalResponse());
    EXPECT_EQ(first.finalResponse()->assistantText(), std::optional<QString>("一车间 800 件"));
    const WorkTurnProjection& second = projection->turns()[1];
    EXPECT_EQ(second.status(), WorkTurnStatus::running);
    ASSERT_EQ(second.fields().acceptedInputs.size(), 1);
    EXPECT_EQ(second.fields().acceptedInputs[0].inputId, u"input:s3");
}

TYPED_TEST(WorkTurnRepositoryPortTest, RecoveryFailsTurnsAnEndedRunLeftRunning) {
    awaitTask(this->repo().admitInput(this->newTurn("s1", "turn-1", true)));
    auto& requests = dynamic_cast<RequestRecoveryRepositoryPort&>(this->repo());
    RequestRecoveryRecord request;
    request.workId = QStringLiteral("w1");
    request.turnId = QStringLiteral("turn-1");
    request.requestId = QStringLiteral("turn-1/request/1");
    request.sequence = 1;
    request.inputIds = {QStringLiteral("turn-1")};
    EXPECT_FALSE(awaitTask(requests.saveRequestRecovery(request, 0)));  // nothing to replace yet
    ASSERT_TRUE(awaitTask(requests.saveRequestRecovery(request)));
    const RequestRecoveryRecord next = request.advance(RequestRecoveryPhase::recovering);
    ASSERT_TRUE(awaitTask(requests.saveRequestRecovery(next, 0)));
    EXPECT_FALSE(awaitTask(requests.saveRequestRecovery(next.advance(RequestRecoveryPhase::active), 0)));

    awaitTask(this->repo().recoverInterruptedRecords());
    const std::optional<WorkProjection> projection = awaitTask(this->repo().loadWorkProjection("w1"));
    ASSERT_TRUE(projection);
    EXPECT_EQ(projection->turns()[0].status(), WorkTurnStatus::failed);
    EXPECT_EQ(projection->turns()[0].fields().errorCode, std::optional<QString>("app_interrupted"));
    EXPECT_EQ(awaitTask(this->repo().loadAgentWork("w1"))->status(), WorkStatus::attentionRequired);
    const QList<RequestRecoveryRecord> kept = awaitTask(requests.loadRequestRecoveries("turn-1", "w1"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].phase, RequestRecoveryPhase::interrupted);
    EXPECT_EQ(kept[0].reason, std::optional<QString>("app_interrupted"));
    // An interrupted request takes no more saves.
    EXPECT_FALSE(awaitTask(
        requests.saveRequestRecovery(kept[0].advance(RequestRecoveryPhase::active), kept[0].revision)));
}
