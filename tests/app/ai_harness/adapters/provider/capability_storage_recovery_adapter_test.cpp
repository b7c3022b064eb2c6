#include "ai_harness/adapters/provider/capability_storage_recovery_adapter.h"
#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/durable_capability_call_store.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/request_recovery_record.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "ai_harness/core/work_projection.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/fault_injection.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QDateTime kStorageRecoveryStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
// Real SQLite commits on a shared, busy disk: the wall-clock bound of a wait, never a timing.
constexpr std::chrono::milliseconds kStorageRecoveryBudget = std::chrono::seconds(60);

// Settles a call in the background; `done` and `failure` tell how it ended.
struct StorageRecoverySettlement {
    bool done = false;
    std::optional<CapabilityExecutionOutcome> outcome;
    QString failure;
};

QCoro::Task<> storageRecoverySettle(DurableCapabilityCallStore& calls, QString callId,
                                    std::shared_ptr<StorageRecoverySettlement> into) {
    try {
        CapabilityCallKey key{"w1", "turn-1", callId};
        CapabilityExecutionOutcome success =
            CapabilityExecutionOutcome::success(CapabilityProjection(JsonObject{{"qty", 3}}));
        QCoro::Task<CapabilityExecutionOutcome> completing =
            calls.complete(std::move(key), std::move(success));
        into->outcome = co_await std::move(completing);
    } catch (const ModelTurnFailure& failure) {
        into->failure = failure.code();
    } catch (const TarnoError& failure) {
        into->failure = failure.message();
    } catch (...) {
        into->failure = describeError(std::current_exception());
    }
    into->done = true;
}

// A provider request of turn-1 whose function call "c1" the durable call store settles, with the
// request's recovery record and the call store on one agent store file: a storage step that
// fails is saved on the record and retried after the controller's wait.
class CapabilityStorageRecoveryAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _previous = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", _dir.path().toLocal8Bit());
        _storage = std::make_unique<ApplicationAiHarnessStorage>(QStringLiteral("u"), QStringLiteral("t"));
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s1");
        a.workId = QStringLiteral("w1");
        a.turnId = QStringLiteral("turn-1");
        a.userMessage = QStringLiteral("查 A 的库存");
        a.admittedAt = kStorageRecoveryStart;
        a.newWork = WorkAggregate::create(a.workId, a.userMessage);
        awaitTask(_storage->admitInput(a), kStorageRecoveryBudget);

        RequestRecoveryRecord record;
        record.workId = QStringLiteral("w1");
        record.turnId = QStringLiteral("turn-1");
        record.requestId = QStringLiteral("turn-1/request/1");
        record.sequence = 1;
        ASSERT_TRUE(awaitTask(_storage->saveRequestRecovery(record, std::nullopt), kStorageRecoveryBudget));
        _controller = std::make_shared<DurableRequestRecoveryController>(
            *_storage, record, _token, nullptr, _clock, DurableRequestRecoveryController::Hooks{});
        awaitTask(_controller->attempt(std::nullopt, false), kStorageRecoveryBudget);
        _calls = DurableCapabilityCallStore::ordered(*_storage, {}, &_clock,
                                                     &CapabilityStorageRecoveryAdapter::of);
    }
    void TearDown() override {
        // A settlement still running refers to the call store, the controller and the storage:
        // end it (a cancelled turn ends its wait) before any of them goes.
        if (!allSettled())
            _token.cancel();
        EXPECT_TRUE(waitUntil([&] { return allSettled(); }, kStorageRecoveryBudget));
        FaultInjection::install({});
        _calls.reset();
        _controller.reset();
        QFuture<void> closing = _storage->close();
        ASSERT_TRUE(waitUntil([&] { return closing.isFinished(); }, kStorageRecoveryBudget));
        _storage.reset();
        qputenv("LOCALAPPDATA", _previous);
    }

    CapabilityToolCall call(const QString& callId = QStringLiteral("c1"), bool underRecovery = true) const {
        CapabilityToolCall c{.inputSchema = CapabilitySchema::jsonObject()};
        c.workId = QStringLiteral("w1");
        c.turnId = QStringLiteral("turn-1");
        c.callId = callId;
        c.capabilityId = QStringLiteral("query.stock");
        c.arguments = JsonObject{{"sku", "A"}};
        c.ownerItemId = "fc-" + callId;
        c.ownerItemJson = JsonWriter::write(JsonObject{{"type", "function_call"},
                                                       {"status", "completed"},
                                                       {"call_id", JsonValue(callId)},
                                                       {"name", "query_stock"},
                                                       {"arguments", JsonWriter::write(c.arguments)},
                                                       {"id", JsonValue(c.ownerItemId)}});
        c.providerResponseId = QStringLiteral("resp-7");
        if (underRecovery)
            c.recovery = _controller;
        return c;
    }
    // The commit of the call's output fails `times` times inside its transaction.
    void failCommits(int times) {
        auto left = std::make_shared<std::atomic<int>>(times);
        FaultInjection::install([left](const QString& point) {
            if (point == u"storage.completion_transaction" && left->fetch_sub(1) > 0)
                throw StateError(QStringLiteral("disk I/O error"));
        });
    }
    // Settles the call in the background, as the turn's tool batch does.
    std::shared_ptr<StorageRecoverySettlement> settle(const QString& callId) {
        auto settlement = std::make_shared<StorageRecoverySettlement>();
        _settlements.push_back(settlement);
        startDetached(storageRecoverySettle(*_calls, callId, settlement));
        return settlement;
    }
    bool allSettled() const {
        return std::all_of(_settlements.begin(), _settlements.end(),
                           [](const auto& settlement) { return settlement->done; });
    }
    RequestRecoveryRecord storedRecord() {
        const QList<RequestRecoveryRecord> records =
            awaitTask(_storage->loadRequestRecoveries(QStringLiteral("turn-1"), QStringLiteral("w1")),
                      kStorageRecoveryBudget);
        EXPECT_EQ(records.size(), 1);
        return records.isEmpty() ? RequestRecoveryRecord{} : records.first();
    }

    QTemporaryDir _dir;
    QByteArray _previous;
    FakeClock _clock{kStorageRecoveryStart};
    TurnCancellationToken _token;
    std::unique_ptr<ApplicationAiHarnessStorage> _storage;
    std::shared_ptr<DurableRequestRecoveryController> _controller;
    std::unique_ptr<DurableCapabilityCallStore> _calls;
    std::vector<std::shared_ptr<StorageRecoverySettlement>> _settlements;
};

}  // namespace

TEST_F(CapabilityStorageRecoveryAdapterTest,
       AFailedCommitWaitsOnTheRequestRecordAndCompletesItAfterTheRetry) {
    ASSERT_EQ(awaitTask(_calls->claim(call()), kStorageRecoveryBudget).status,
              CapabilityCallClaimStatus::acquired);
    failCommits(1);

    const auto settlement = settle(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return _controller->isWaiting(); }, kStorageRecoveryBudget));
    EXPECT_FALSE(settlement->done);
    const RequestRecoveryRecord waiting = storedRecord();
    EXPECT_EQ(waiting.phase, RequestRecoveryPhase::recovering);
    EXPECT_EQ(waiting.reason, std::optional<QString>(QStringLiteral("storage_unavailable")));
    EXPECT_EQ(waiting.failurePhase, std::optional<QString>(QStringLiteral("call_output_settlement")));
    EXPECT_EQ(waiting.evidence, std::optional(ProviderRecoveryEvidence::ownedSettlement));
    EXPECT_EQ(waiting.responseId, std::optional<QString>(QStringLiteral("resp-7")));
    EXPECT_EQ(waiting.failures, 1);
    EXPECT_EQ(waiting.nextAttemptAt, std::optional(kStorageRecoveryStart.addSecs(1)));
    EXPECT_EQ(_clock.nextDueIn(), 1000);

    _clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return settlement->done; }, kStorageRecoveryBudget));
    EXPECT_EQ(settlement->failure, QString());
    ASSERT_TRUE(settlement->outcome && settlement->outcome->projection());
    EXPECT_EQ(settlement->outcome->projection()->result(), (JsonObject{{"qty", 3}}));
    const RequestRecoveryRecord completed = storedRecord();
    EXPECT_EQ(completed.phase, RequestRecoveryPhase::completed);
    EXPECT_EQ(completed.responseId, std::optional<QString>(QStringLiteral("resp-7")));
    EXPECT_EQ(completed.failures, 1);
    // The retried commit stored the outcome once; a later claim reads it back.
    const CapabilityCallClaim again = awaitTask(_calls->claim(call()), kStorageRecoveryBudget);
    ASSERT_EQ(again.status, CapabilityCallClaimStatus::completed);
    EXPECT_EQ(again.outcome->projection()->result(), (JsonObject{{"qty", 3}}));
}

TEST_F(CapabilityStorageRecoveryAdapterTest, WithoutADurableControllerTheFailureGoesStraightToTheCaller) {
    EXPECT_EQ(CapabilityStorageRecoveryAdapter::of(call("c0", false)), nullptr);
    ASSERT_EQ(awaitTask(_calls->claim(call("c0", false)), kStorageRecoveryBudget).status,
              CapabilityCallClaimStatus::acquired);
    failCommits(1);
    const auto direct = settle(QStringLiteral("c0"));
    ASSERT_TRUE(waitUntil([&] { return direct->done; }, kStorageRecoveryBudget));
    EXPECT_EQ(direct->failure, u"disk I/O error");
    EXPECT_EQ(storedRecord().failures, 0);
    EXPECT_EQ(storedRecord().phase, RequestRecoveryPhase::active);
}

TEST_F(CapabilityStorageRecoveryAdapterTest, ACancelledTurnEndsTheFailedStepWithoutAnotherTry) {
    ASSERT_EQ(awaitTask(_calls->claim(call()), kStorageRecoveryBudget).status,
              CapabilityCallClaimStatus::acquired);
    auto commits = std::make_shared<std::atomic<int>>(0);
    FaultInjection::install([commits](const QString& point) {
        if (point == u"storage.completion_transaction") {
            ++*commits;
            throw StateError(QStringLiteral("disk I/O error"));
        }
    });
    const auto cancelled = settle(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return _controller->isWaiting(); }, kStorageRecoveryBudget));
    _token.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled->done; }, kStorageRecoveryBudget));
    EXPECT_EQ(cancelled->failure, u"cancelled");
    EXPECT_EQ(commits->load(), 1);
    EXPECT_EQ(_clock.pendingTimers(), 0);
    const RequestRecoveryRecord record = storedRecord();
    EXPECT_EQ(record.failures, 1);
    EXPECT_EQ(record.phase, RequestRecoveryPhase::recovering);
}
