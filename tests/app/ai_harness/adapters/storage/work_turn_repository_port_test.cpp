#include "ai_harness/adapters/storage/in_memory_work_repository.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "utils/errors.h"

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
