#include "ai_harness/adapters/storage/durable_capability_call_store.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/work_projection.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/fault_injection.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <stdexcept>

namespace {

const QDateTime kDurableStart = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);

QString durableCallItem(const QString& callId, const QString& arguments,
                        const QString& status = "completed") {
    JsonObject item{{"type", "function_call"},           {"status", JsonValue(status)},
                    {"call_id", JsonValue(callId)},      {"name", "query_stock"},
                    {"arguments", JsonValue(arguments)}, {"id", JsonValue(QString("fc-" + callId))}};
    return JsonWriter::write(item);
}

CapabilityToolCall durableCall(const QString& callId, const QString& sku = QStringLiteral("A")) {
    CapabilityToolCall call{.inputSchema = CapabilitySchema::jsonObject()};
    call.workId = QStringLiteral("w1");
    call.turnId = QStringLiteral("turn-1");
    call.callId = callId;
    call.capabilityId = QStringLiteral("query.stock");
    call.arguments = JsonObject{{"sku", sku}};
    call.ownerItemId = "fc-" + callId;
    call.ownerItemJson = durableCallItem(callId, JsonWriter::write(call.arguments));
    return call;
}

CapabilityExecutionOutcome durableSuccess(int quantity) {
    return CapabilityExecutionOutcome::success(CapabilityProjection(JsonObject{{"qty", quantity}}));
}

// A facade and a durable store over the file under the test's application-data folder; a
// "restart" drops both and builds new ones on the same file.
class DurableCapabilityCallStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _previous = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", _dir.path().toLocal8Bit());
        start();
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s1");
        a.workId = QStringLiteral("w1");
        a.turnId = QStringLiteral("turn-1");
        a.userMessage = QStringLiteral("查 A 的库存");
        a.admittedAt = kDurableStart;
        a.newWork = WorkAggregate::create(a.workId, a.userMessage);
        awaitTask(_storage->admitInput(a));
    }
    void TearDown() override {
        stop();
        qputenv("LOCALAPPDATA", _previous);
    }
    void start() {
        _storage = std::make_unique<ApplicationAiHarnessStorage>(QStringLiteral("u"), QStringLiteral("t"));
        _calls = DurableCapabilityCallStore::ordered(
            *_storage,
            [this](QString workId) -> QCoro::Task<> {
                _refreshed.append(workId);
                co_return;
            },
            _clock, _recoveryOf);
    }
    void stop() {
        _calls.reset();
        QFuture<void> closing = _storage->close();
        ASSERT_TRUE(waitUntil([&] { return closing.isFinished(); }));
        _storage.reset();
    }
    void restart() {
        stop();
        start();
    }
    AgentStoreRawFile raw() {
        return AgentStoreRawFile(_dir.filePath(QStringLiteral("TarnoMES/ai_harness/ai-harness.sqlite")));
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir _dir;
    QByteArray _previous;
    std::unique_ptr<ApplicationAiHarnessStorage> _storage;
    std::unique_ptr<DurableCapabilityCallStore> _calls;
    QStringList _refreshed;
    AppClock* _clock = nullptr;
    DurableCapabilityCallStore::RecoveryOf _recoveryOf;
};

// The request's failure that ends it for good.
struct DurableRequestEnded : std::runtime_error {
    DurableRequestEnded() : std::runtime_error("request ended") {}
};

// What the store tells the request's recovery, and a hook that runs while the request "waits".
class DurableFakeRecovery final : public CapabilityStorageRecovery {
public:
    void ensureCurrent() override {
        if (ended)
            throw DurableRequestEnded();
    }
    QCoro::Task<> complete(QString responseId) override {
        completed.append(responseId);
        co_return;
    }
    QCoro::Task<> recover(ProviderRequestFailure failure) override {
        reported.append(failure);
        if (whileWaiting)
            whileWaiting();
        co_return;
    }
    bool endsRequest(const std::exception_ptr& failure) const override {
        try {
            std::rethrow_exception(failure);
        } catch (const DurableRequestEnded&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    bool ended = false;
    std::function<void()> whileWaiting;
    QList<ProviderRequestFailure> reported;
    QStringList completed;
};

}  // namespace

TEST_F(DurableCapabilityCallStoreTest, OneClaimerExecutesAndTheOthersWaitForItsOutcome) {
    const CapabilityCallClaim first = awaitTask(_calls->claim(durableCall("c1")));
    EXPECT_EQ(first.status, CapabilityCallClaimStatus::acquired);
    const CapabilityCallClaim second = awaitTask(_calls->claim(durableCall("c1")));
    ASSERT_EQ(second.status, CapabilityCallClaimStatus::inProgress);
    EXPECT_FALSE(second.pending->isFinished());

    const CapabilityExecutionOutcome done =
        awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", "c1"}, durableSuccess(5)));
    EXPECT_EQ(done.replaySequence(), 2);
    EXPECT_EQ(done.projection()->result(), (JsonObject{{"qty", 5}}));
    ASSERT_TRUE(waitUntil([&] { return second.pending->isFinished(); }));
    EXPECT_EQ(second.pending->result().replaySequence(), 2);

    const CapabilityCallClaim later = awaitTask(_calls->claim(durableCall("c1")));
    EXPECT_EQ(later.status, CapabilityCallClaimStatus::completed);
    // The same call id with other arguments is another call: refused, the stored one unchanged.
    const CapabilityCallClaim conflict = awaitTask(_calls->claim(durableCall("c1", QStringLiteral("B"))));
    ASSERT_EQ(conflict.status, CapabilityCallClaimStatus::completed);
    EXPECT_EQ(conflict.outcome->code(), u"call_identity_conflict");
    EXPECT_EQ(raw().rows("SELECT status, function_output_item_id FROM work_capability_call"),
              QStringList{"succeeded|function-call-output:c1"});
    EXPECT_TRUE(_refreshed.contains(u"w1"));
}

TEST_F(DurableCapabilityCallStoreTest, AfterARestartNothingRunsTwice) {
    ASSERT_EQ(awaitTask(_calls->claim(durableCall("done"))).status, CapabilityCallClaimStatus::acquired);
    awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", "done"}, durableSuccess(7)));
    ASSERT_EQ(awaitTask(_calls->claim(durableCall("cut"))).status, CapabilityCallClaimStatus::acquired);
    // The process stops while "cut" runs.
    restart();

    const CapabilityCallClaim restored = awaitTask(_calls->claim(durableCall("done")));
    ASSERT_EQ(restored.status, CapabilityCallClaimStatus::completed);
    EXPECT_EQ(restored.outcome->projection()->result(), (JsonObject{{"qty", 7}}));
    EXPECT_EQ(restored.outcome->replaySequence(), 2);

    const CapabilityCallClaim cut = awaitTask(_calls->claim(durableCall("cut")));
    ASSERT_EQ(cut.status, CapabilityCallClaimStatus::completed);
    EXPECT_EQ(cut.outcome->code(), u"call_interrupted");
    EXPECT_EQ(raw().scalar("SELECT status FROM work_capability_call WHERE call_id = 'cut'"), u"failed");
    // Once more after another restart: the stored failure comes back as it was.
    restart();
    const CapabilityCallClaim again = awaitTask(_calls->claim(durableCall("cut")));
    ASSERT_EQ(again.status, CapabilityCallClaimStatus::completed);
    EXPECT_EQ(again.outcome->code(), u"call_interrupted");
    EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM work_turn_item WHERE item_id = 'function-call-output:cut'"),
              u"1");
}

TEST_F(DurableCapabilityCallStoreTest, TheCommitFoldsWriteStagesIntoTheOutput) {
    ASSERT_EQ(awaitTask(_calls->claim(durableCall("w"))).status, CapabilityCallClaimStatus::acquired);
    awaitTask(_storage->recordCapabilityWriteStage("w", "fetch", CapabilityWriteStageStatus::succeeded,
                                                   "turn-1", "w1"));
    awaitTask(_storage->recordCapabilityWriteStage("w", "save", CapabilityWriteStageStatus::dispatched,
                                                   "turn-1", "w1"));
    const CapabilityExecutionOutcome unknown =
        CapabilityExecutionOutcome::failure("outcome_unknown", std::nullopt, true);
    const CapabilityExecutionOutcome stored =
        awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", "w"}, unknown));
    EXPECT_EQ(stored.code(), u"outcome_unknown");
    const CapabilityExchangeDetails details =
        awaitTask(_storage->loadCapabilityExchangeDetails("w", "turn-1", "w1"));
    ASSERT_TRUE(details.output);
    EXPECT_EQ(JsonWriter::write(JsonReader::parse(*details.output).toObject().value(u"write_stages")),
              u"{\"fetch\":\"succeeded\",\"save\":\"unknown\"}");
    EXPECT_EQ(raw().scalar("SELECT status FROM work_capability_call WHERE call_id = 'w'"), u"outcomeUnknown");
    const std::optional<WorkCapabilityCallProjection> call =
        awaitTask(_storage->loadCapabilityCall("w", "turn-1", "w1"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->errorCode, std::optional<QString>(QStringLiteral("outcome_unknown")));
    EXPECT_EQ(
        errorOf([&] {
            awaitTask(_storage->completeCapabilityExchange(
                "w", kDurableStart.addSecs(9), "{}", WorkCapabilityCallStatus::succeeded, "turn-1", "w1"));
        }),
        u"Capability call is not awaiting an outcome");
}

TEST_F(DurableCapabilityCallStoreTest, RejectionsInterruptionsAndForeignKeys) {
    CapabilityRejectedCall rejected;
    rejected.workId = QStringLiteral("w1");
    rejected.turnId = QStringLiteral("turn-1");
    rejected.callId = QStringLiteral("bad");
    rejected.capabilityId = QStringLiteral("query.stock");
    rejected.ownerItemId = QStringLiteral("fc-bad");
    rejected.ownerItemJson = durableCallItem("bad", "{not json");
    rejected.code = QStringLiteral("tool_arguments_invalid_json");
    const CapabilityExecutionOutcome refused = awaitTask(_calls->reject(rejected));
    EXPECT_EQ(refused.code(), u"tool_arguments_invalid_json");
    EXPECT_TRUE(refused.replaySequence());
    EXPECT_EQ(awaitTask(_calls->claim(durableCall("bad"))).outcome->code(), u"call_identity_conflict");
    // After a restart the stored rejection is found again, not registered twice.
    restart();
    EXPECT_EQ(awaitTask(_calls->reject(rejected)).code(), u"tool_arguments_invalid_json");
    EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM work_capability_call WHERE call_id = 'bad'"), u"1");

    EXPECT_EQ(errorOf([&] {
                  awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", "never"}, durableSuccess(1)));
              }),
              u"Capability call was not registered in this store");
    awaitTask(_calls->interrupt(CapabilityCallKey{"w1", "turn-1", "never"}));
    EXPECT_EQ(awaitTask(_calls->claim(durableCall("never"))).status, CapabilityCallClaimStatus::interrupted);

    ASSERT_EQ(awaitTask(_calls->claim(durableCall("stopped"))).status, CapabilityCallClaimStatus::acquired);
    awaitTask(_calls->interrupt(CapabilityCallKey{"w1", "turn-1", "stopped"}));
    EXPECT_EQ(raw().scalar("SELECT status FROM work_capability_call WHERE call_id = 'stopped'"), u"failed");
}

TEST_F(DurableCapabilityCallStoreTest, CallRecordsRefuseBrokenItemsAndKeepTheirCounters) {
    struct Case {
        const char* name;
        QString item;
        QString capability;
        qint64 revision;
        const char* error;
    };
    const Case cases[] = {
        {"in progress", durableCallItem("x", "{}", "in_progress"), "cap", 1,
         "Invalid completed function-call item"},
        {"no capability", durableCallItem("x", "{}"), "", 1, "Invalid completed function-call item"},
        {"zero revision", durableCallItem("x", "{}"), "cap", 0, "Invalid completed function-call item"},
        {"not an object", "[1]", "cap", 1, "A complete turn item must be a JSON object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] {
                      awaitTask(_storage->registerCapabilityCall(c.capability, "fc-x", c.item, c.revision,
                                                                 kDurableStart, "turn-1", "w1"));
                  }),
                  QString::fromUtf8(c.error))
            << c.name;
    }
    EXPECT_EQ(errorOf([&] {
                  awaitTask(_storage->registerCapabilityCall("cap", "fc-x", durableCallItem("x", "{}"), 1,
                                                             kDurableStart.addMSecs(-1), "turn-1", "w1"));
              }),
              u"Capability call cannot precede its turn");
    EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM work_turn_item"), u"0");

    EXPECT_EQ(awaitTask(_storage->bindCapabilityContract("contract-a", "w1")), u"contract-a");
    EXPECT_EQ(awaitTask(_storage->bindCapabilityContract("contract-b", "w1")), u"contract-a");
    EXPECT_EQ(awaitTask(_storage->reserveCapabilityReferenceOrdinal("Q", "w1")), 1);
    EXPECT_EQ(awaitTask(_storage->reserveCapabilityReferenceOrdinal("Q", "w1")), 2);
    EXPECT_EQ(awaitTask(_storage->reserveCapabilityReferenceOrdinal("X", "w1")), 1);
    for (const char* kind : {"q", "QQ", ""})
        EXPECT_THROW(awaitTask(_storage->reserveCapabilityReferenceOrdinal(kind, "w1")), ArgumentError)
            << kind;
}

TEST_F(DurableCapabilityCallStoreTest, StorageFailuresWaitUnderTheRequestsRecoveryAndAreTriedAgain) {
    auto recovery = std::make_shared<DurableFakeRecovery>();
    _recoveryOf = [recovery](const CapabilityToolCall&) { return recovery; };
    restart();
    CapabilityToolCall call = durableCall("retry");
    call.providerResponseId = QStringLiteral("resp-7");

    // The turn stops running for a moment: registration fails, is reported, and succeeds after the wait.
    raw().exec("UPDATE work_turn SET status = 'failed' WHERE turn_id = 'turn-1'");
    recovery->whileWaiting = [this] {
        raw().exec("UPDATE work_turn SET status = 'running' WHERE turn_id = 'turn-1'");
    };
    EXPECT_EQ(awaitTask(_calls->claim(call)).status, CapabilityCallClaimStatus::acquired);
    ASSERT_EQ(recovery->reported.size(), 1);
    EXPECT_EQ(recovery->reported.at(0).code, u"storage_unavailable");
    EXPECT_EQ(recovery->reported.at(0).failurePhase, u"call_claim_registration");
    EXPECT_EQ(recovery->reported.at(0).evidence, ProviderRecoveryEvidence::ownedSettlement);
    EXPECT_EQ(recovery->reported.at(0).responseId, std::optional<QString>(QStringLiteral("resp-7")));
    EXPECT_FALSE(recovery->reported.at(0).deterministic);
    EXPECT_EQ(recovery->completed, QStringList{"resp-7"});

    // The commit fails once inside its transaction: nothing of it stays, and the second try stores it once.
    auto failures = std::make_shared<std::atomic<int>>(1);
    FaultInjection::install([failures](const QString& point) {
        if (point == u"storage.completion_transaction" && failures->fetch_sub(1) > 0)
            throw StateError(QStringLiteral("disk I/O error"));
    });
    recovery->whileWaiting = {};
    const CapabilityExecutionOutcome done =
        awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", "retry"}, durableSuccess(3)));
    FaultInjection::install({});
    EXPECT_EQ(done.projection()->result(), (JsonObject{{"qty", 3}}));
    ASSERT_EQ(recovery->reported.size(), 2);
    EXPECT_EQ(recovery->reported.at(1).failurePhase, u"call_output_settlement");
    EXPECT_EQ(recovery->completed, (QStringList{"resp-7", "resp-7"}));
    EXPECT_EQ(
        raw().scalar("SELECT COUNT(*) FROM work_turn_item WHERE item_id = 'function-call-output:retry'"),
        u"1");
}

TEST_F(DurableCapabilityCallStoreTest, FormatErrorsAndEndedRequestsAreNeverTriedAgain) {
    auto recovery = std::make_shared<DurableFakeRecovery>();
    _recoveryOf = [recovery](const CapabilityToolCall&) { return recovery; };
    FakeClock clock;
    _clock = &clock;
    restart();

    CapabilityToolCall broken = durableCall("broken");
    broken.ownerItemJson = durableCallItem("broken", "{}", "in_progress");
    EXPECT_EQ(errorOf([&] { awaitTask(_calls->claim(broken)); }), u"Invalid completed function-call item");
    EXPECT_TRUE(recovery->reported.isEmpty());

    recovery->ended = true;
    EXPECT_THROW(awaitTask(_calls->claim(durableCall("late"))), DurableRequestEnded);
    recovery->ended = false;
    EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM work_capability_call"), u"0");

    // A wait that fails for another reason is followed by a pause of one second, then a new try;
    // a wait that ends the request ends the claim.
    raw().exec("UPDATE work_turn SET status = 'failed' WHERE turn_id = 'turn-1'");
    int waits = 0;
    recovery->whileWaiting = [&] {
        if (++waits == 1)
            throw StateError(QStringLiteral("record changed"));
        recovery->ended = true;
        throw DurableRequestEnded();
    };
    bool finished = false;
    QString error;
    auto claim = [&]() -> QCoro::Task<> {
        try {
            co_await _calls->claim(durableCall("stuck"));
        } catch (const DurableRequestEnded&) {
            error = QStringLiteral("ended");
        }
        finished = true;
    };
    startDetached(claim());
    ASSERT_TRUE(waitUntil([&] { return waits == 1 && clock.pendingTimers() == 1; }));
    EXPECT_EQ(clock.nextDueIn(), 1000);
    EXPECT_FALSE(finished);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(error, u"ended");
    EXPECT_EQ(waits, 2);
}

TEST_F(DurableCapabilityCallStoreTest, ASuccessKeepsOnlyTheMemoryDocumentsItsOutputShows) {
    const MemoryDocumentIdentity plan{QStringLiteral("0f8a1c52-3b6e-4d7a-9c21-5e4b3a2d1f00"),
                                      QStringLiteral("/计划/三月"), 3};
    const MemoryDocumentIdentity notes{QStringLiteral("7c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e"),
                                       QStringLiteral("/笔记"), 1};
    const MemoryDocumentReference shown = MemoryDocumentReference::forWork(plan, "t", "w1");
    const MemoryDocumentReference unshown = MemoryDocumentReference::forWork(notes, "t", "w1");
    const MemoryDocumentReference foreignTenant = MemoryDocumentReference::forWork(plan, "t2", "w1");
    MemoryDocumentReference forged = shown;
    forged.reference = MemoryDocumentReference::derive("w9", "t", plan.documentId);
    const QList<MemoryDocumentReference> offered{shown, unshown, foreignTenant, forged, shown};

    for (const bool succeeded : {true, false}) {
        const QString callId = succeeded ? QStringLiteral("mem-ok") : QStringLiteral("mem-failed");
        SCOPED_TRACE(callId.toStdString());
        ASSERT_EQ(awaitTask(_calls->claim(durableCall(callId))).status, CapabilityCallClaimStatus::acquired);
        const JsonObject result{{"document", shown.publicFields()}, {"again", foreignTenant.publicFields()}};
        const CapabilityExecutionOutcome outcome =
            succeeded ? CapabilityExecutionOutcome::success(CapabilityProjection(result, offered))
                      : CapabilityExecutionOutcome::failure("invalid_arguments", std::nullopt, true);
        awaitTask(_calls->complete(CapabilityCallKey{"w1", "turn-1", callId}, outcome));
        const QString stored =
            raw().scalar("SELECT memory_document_references_json FROM work_turn_item WHERE item_id = ?",
                         {QStringLiteral("function-call-output:") + callId});
        if (succeeded) {
            EXPECT_EQ(MemoryDocumentReference::readPrivateJson(stored),
                      QList<MemoryDocumentReference>{shown});
        } else {
            EXPECT_EQ(stored, u"NULL");
        }
    }
}
